// The page's cost in Debian's headless Chromium: a 1920 x 1080 window at device scale 1,
// run for about five seconds of real time under a few settings, reporting the tick rate
// (100 a second when the page keeps up) and the mean script time of a frame that ticked.
//   node bench.mjs [seconds]
import { launch, load, openPage, serve, state } from './harness.mjs';

const seconds = Number(process.argv[2] ?? 5);
const runs = [
  { name: 'defaults (100 enemies, markers)', query: 'seed=1' },
  { name: '256 enemies, markers', query: 'seed=1&misailnum=256&markers=1' },
  { name: '256 enemies, no markers', query: 'seed=1&misailnum=256&markers=0' },
];

const server = await serve();
const browser = await launch();
try {
  console.log(`Tolvane page, 1920 x 1080 at device scale 1, ${browser.version()}, ` +
              `${seconds} s a run`);
  console.log('settings                          ticks/s  frames/s  script ms/frame');
  for (const run of runs) {
    const page = await openPage(browser, { viewport: { width: 1920, height: 1080 } });
    await load(page, server.url, run.query);
    // The first frames pay for compiling and the first full copy: let them pass.
    await page.waitForTimeout(500);
    const clock = () => page.evaluate(() => performance.now());
    const s0 = await state(page), t0 = await clock();
    await page.waitForTimeout(seconds * 1000);
    const s1 = await state(page), t1 = await clock();
    const elapsed = (t1 - t0) / 1000;
    const frames = s1.frames - s0.frames;
    const perFrame = frames ? (s1.scriptMs - s0.scriptMs) / frames : NaN;
    const rate = (s1.ticks - s0.ticks) / elapsed;
    const fps = frames / elapsed;
    console.log(`${run.name.padEnd(32)} ${rate.toFixed(1).padStart(7)}  ` +
                `${fps.toFixed(1).padStart(8)}  ${perFrame.toFixed(3).padStart(15)}`);
    if (s1.starts !== 1 || s1.failed || page.problems.length)
      throw new Error(`${run.name}: the page restarted or failed: ${page.problems.join('; ')}`);
    await page.context().close();
  }
} finally {
  await browser.close();
  await server.close();
}
