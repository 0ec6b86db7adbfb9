// The page's pictures for the documentation: a 1280 x 720 window five seconds into the
// battle of seed 2024 (by playwright's clock, so the same moment give or take a tick),
// alone and with the settings panel open.
//   node screenshots.mjs [folder]   (default: docs/ of the repository)
import { join, resolve } from 'node:path';

import { launch, load, openPage, root, serve } from './harness.mjs';

const folder = resolve(process.argv[2] ?? join(root, 'docs'));
const server = await serve();
const browser = await launch();
try {
  for (const [name, withPanel] of [['web-page.png', false], ['web-settings.png', true]]) {
    const page = await openPage(browser, { viewport: { width: 1280, height: 720 } });
    const start = new Date('2026-01-01T00:00:00Z').getTime();
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
    await load(page, server.url, 'seed=2024');
    await page.clock.runFor(5000);
    if (withPanel) {
      await page.mouse.move(640, 300);
      await page.getByRole('button', { name: '設定…' }).click();
      await page.locator('#settings').waitFor({ state: 'visible' });
    } else {
      // The button's fade is a CSS transition, on the real clock.
      await page.waitForTimeout(800);
    }
    await page.screenshot({ path: join(folder, name) });
    if (page.problems.length) throw new Error(page.problems.join('; '));
    await page.context().close();
    console.log(join(folder, name));
  }
} finally {
  await browser.close();
  await server.close();
}
