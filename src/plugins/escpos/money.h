// The money text of the receipt: "R$ " and the amount with two decimals and
// a decimal comma.
#pragma once

#include <string>

namespace somarel::escpos {

// "R$ 150,50" for 150.5: the exact value of the double rounded to the
// hundredth, exact ties to the even digit (0.125 -> "R$ 0,12"; 2.675, stored
// just below the tie, -> "R$ 2,67"); no grouping and never an exponent; a
// minus sign on every negative amount, negative zero included ("R$ -0,00");
// "R$ NaN", "R$ inf", "R$ -inf" for the values that are not finite.
std::string format_money(double amount);

}  // namespace somarel::escpos
