// The shop's own day: with the program's clock fixed by libfaketime and its
// time zone set, a fresh draft (page start without a draft, and a restart
// after "Apagar tudo") is dated with the local date, as are the daily code
// and the printed and shown times, while the draft's time stamp stays a UTC
// instant.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { App, fakeClock, makeTempDir, removeDir, waitFor } from './page-app.mjs';

// [where, time zone, local time at start, the same instant in UTC (to the
// minute), the local day]
const CLOCKS = [
  ['São Paulo at 23:30, UTC already the next day', 'America/Sao_Paulo', '2026-06-11 23:30:00',
    '2026-06-12T02:30', '2026-06-11'],
  ['São Paulo at 00:30, just after local midnight', 'America/Sao_Paulo', '2026-06-12 00:30:00',
    '2026-06-12T03:30', '2026-06-12'],
  ['Tokyo at 08:00, UTC still the day before', 'Asia/Tokyo', '2026-06-12 08:00:00',
    '2026-06-11T23:00', '2026-06-12'],
];

// A year-month-day text as day/month/year.
const dmy = day => day.split('-').reverse().join('/');

describe('a fresh draft is dated with the shop\'s own day', () => {
  for (const [where, zone, localTime, utcMinute, day] of CLOCKS) {
    test(where, async () => {
      const dir = makeTempDir('page-local-date-');
      const app = new App(dir, undefined, fakeClock(localTime, zone));
      try {
        await app.start();
        // The clock the page runs on: the instant and the zone asked for.
        const now = await app.exec(`return [new Date().toISOString(), Intl.DateTimeFormat().resolvedOptions().timeZone];`);
        assert.ok(now[0].startsWith(utcMinute), now[0]);
        assert.equal(now[1], zone);

        assert.deepEqual(await app.exec(`return [val('f-data'), estado.data];`), [day, day], 'page start without a draft');
        assert.equal(await app.text('fechamento-id'), `Lumeira_${day}_op`);
        assert.equal(await app.exec('return getDynamicPw();'), day.slice(8, 10) + day.slice(5, 7), 'the daily code');
        assert.ok((await app.exec('return generatedAt();')).startsWith(dmy(day)), 'the printouts\' "Gerado em"');
        assert.ok((await app.exec('return localDateTime(arguments[0]);', utcMinute + ':00Z'))
          .startsWith(dmy(day)), 'the report\'s "Atualizado:"');

        // The draft's time stamp is the UTC instant.
        await app.type('#sys-troco', '10');
        const stamp = await waitFor(async () =>
          JSON.parse((await app.exec(`return localStorage.getItem('sm_v7');`)) || '{}').updatedAt, 'the autosave');
        assert.match(stamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
        assert.ok(stamp.startsWith(utcMinute), stamp);

        // "Apagar tudo" keeps the draft's date; the fresh draft after a
        // restart takes the local day again.
        await app.exec(`const f = document.getElementById('f-data'); f.value = '2026-01-02';
          f.dispatchEvent(new Event('change'));`);
        await app.click('#btn-limpar');
        await app.click('#clear-confirm');
        assert.equal(await app.exec(`return [estado.data, localStorage.getItem('sm_v7')].join('|');`), '2026-01-02|');
        await app.restart();
        assert.deepEqual(await app.exec(`return [val('f-data'), estado.data];`), [day, day], 'after a restart');
      } finally {
        await app.stop();
        removeDir(dir);
      }
    });
  }
});
