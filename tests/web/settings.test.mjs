// The settings panel: its texts, what OK keeps and starts, what Cancel, the close box and
// Esc leave alone, how stored text shows; the way to it, and full screen.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, load, openPage, pixel, settings, setup, state, stored, withPage,
} from './harness.mjs';

const env = setup({ before, after });
const LimitText = '敵の飛来数　＝　';

// A live page whose clock stands still once it runs: no tick moves anything, so a new
// battle shows exactly its first picture. In Japanese: the panel as the saver's dialog.
async function stillPage(storedText = null) {
  const page = await openPage(env.browser, { locale: 'ja-JP' });
  await page.clock.install();
  if (storedText !== null) {
    await load(page, env.url, 'ticks=0&width=1&height=1');
    await page.evaluate((text) => localStorage.setItem('Tolvane.ini', text), storedText);
  }
  await load(page, env.url, 'seed=1');
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return page;
}

async function withStillPage(storedText, body) {
  const page = await stillPage(storedText);
  try {
    await body(page);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.context().close();
  }
}

async function openPanel(page) {
  await page.mouse.move(300, 200);
  await page.getByRole('button', { name: '設定…' }).click();
  await page.locator('#settings').waitFor({ state: 'visible' });
}

// What the panel shows: [checkbox, range value, label text].
const panel = (page) => page.evaluate(() => [
  document.getElementById('markers').checked,
  document.getElementById('limit').value,
  document.getElementById('limit-label').textContent,
]);

const dialogOpen = (page) => page.evaluate(() => document.getElementById('settings').open);

// Does what closes the panel, and returns once the page has handled its close event,
// which comes a task later.
async function closePanel(page, action) {
  await page.evaluate(() => {
    window.panelClosed = new Promise((done) =>
      document.getElementById('settings').addEventListener('close', done, { once: true }));
  });
  await action();
  await page.evaluate(() => window.panelClosed);
}

// Whether the three launcher markers are on the 640 x 480 field: their centres' colour.
async function markersShown(page) {
  const picture = await canvasPixels(page);
  const colours = [320 - 213, 320, 320 + 213].map((x) => pixel(picture, x, 476));
  if (colours.every((c) => c === 0x00FF00)) return true;
  if (colours.every((c) => c === 0)) return false;
  throw new Error(`markers half there: ${colours}`);
}

describe('the settings panel', () => {
  test('shows its texts and the settings in use', () =>
    withStillPage(null, async (page) => {
      assert.equal(await page.locator('#open-settings').textContent(), '設定…');
      await openPanel(page);
      assert.equal(await page.locator('#markers-box').textContent(), '発射台の表示');
      assert.deepEqual(await panel(page), [true, '100', `${LimitText}100`]);
      assert.deepEqual(
        await page.locator('#limit').evaluate((r) => [r.type, r.min, r.max, r.step]),
        ['range', '10', '256', '1']);
      assert.equal(await page.locator('#ok').textContent(), 'OK');
      assert.equal(await page.locator('#cancel').textContent(), 'ｷｬﾝｾﾙ');
      // The label follows the slider.
      await page.locator('#limit').fill('37');
      assert.equal(await page.locator('#limit-label').textContent(), `${LimitText}37`);
    }));

  test('OK keeps the settings and starts a battle with them', () =>
    withStillPage(null, async (page) => {
      assert.equal(await markersShown(page), true);
      await openPanel(page);
      await page.getByLabel('発射台の表示').uncheck();
      await page.locator('#limit').fill('37');
      await closePanel(page, () => page.getByRole('button', { name: 'OK' }).click());
      assert.equal(await dialogOpen(page), false);
      assert.equal(await stored(page), '37\r\n0\r\n');
      assert.deepEqual(await settings(page), { misailnum: 37, markers: 0 });
      assert.equal((await state(page)).starts, 2);
      assert.equal(await markersShown(page), false);

      // And back, from the keyboard: the panel opens on what was kept.
      await openPanel(page);
      assert.deepEqual(await panel(page), [false, '37', `${LimitText}37`]);
      await page.keyboard.press('Space');
      await page.locator('#limit').focus();
      await page.keyboard.press('End');
      assert.deepEqual(await panel(page), [true, '256', `${LimitText}256`]);
      await closePanel(page, () => page.keyboard.press('Enter'));
      assert.equal(await dialogOpen(page), false);
      assert.equal(await stored(page), '256\r\n1\r\n');
      assert.equal((await state(page)).starts, 3);
      assert.equal(await markersShown(page), true);

      // Kept for the next visit.
      await page.reload();
      await page.waitForSelector('html[data-ready]', { state: 'attached' });
      assert.deepEqual(await settings(page), { misailnum: 256, markers: 1 });
    }));

  const dismissals = {
    Cancel: (page) => page.getByRole('button', { name: 'ｷｬﾝｾﾙ' }).click(),
    'the close box': (page) => page.getByRole('button', { name: '閉じる' }).click(),
    Esc: (page) => page.keyboard.press('Escape'),
  };
  for (const [name, dismiss] of Object.entries(dismissals)) {
    test(`${name} keeps nothing and starts nothing`, () =>
      withStillPage('120\r\n1\r\n', async (page) => {
        await openPanel(page);
        await page.getByLabel('発射台の表示').uncheck();
        await page.locator('#limit').fill('200');
        await closePanel(page, () => dismiss(page));
        assert.equal(await dialogOpen(page), false);
        assert.equal(await stored(page), '120\r\n1\r\n');
        assert.deepEqual(await settings(page), { misailnum: 120, markers: 1 });
        assert.equal((await state(page)).starts, 1);
        await openPanel(page);
        assert.deepEqual(await panel(page), [true, '120', `${LimitText}120`]);
      }));
  }

  // Stored text as loaded: the label tells the number unclamped, the slider holds it
  // within its range.
  const storedCases = [
    { text: '5\r\n1\r\n', shows: [true, '10', `${LimitText}5`] },
    { text: '300\r\n0\r\n', shows: [false, '256', `${LimitText}300`] },
    { text: 'garbage', shows: [true, '10', `${LimitText}0`] },
    { text: '\u0000\u00ff\r\n\r\n\r\n', shows: [true, '10', `${LimitText}0`] },
  ];
  for (const { text, shows } of storedCases) {
    test(`stored ${JSON.stringify(text)}`, () => withStillPage(text, async (page) => {
      assert.equal((await state(page)).failed, false);
      await openPanel(page);
      assert.deepEqual(await panel(page), shows);
    }));
  }

  test('OK on a stored 5 keeps the slider\'s 10', () =>
    withStillPage('5\r\n1\r\n', async (page) => {
      await openPanel(page);
      await closePanel(page, () => page.getByRole('button', { name: 'OK' }).click());
      assert.equal(await stored(page), '10\r\n1\r\n');
    }));

  test('stored garbage still runs the battle', () =>
    withPage(env.browser, {}, async (page) => {
      await load(page, env.url, 'ticks=0&width=1&height=1');
      await page.evaluate(() => localStorage.setItem('Tolvane.ini', 'x\u0000\r\n-\r\n'));
      await load(page, env.url, 'seed=1');
      await page.waitForFunction(() => window.tolvane.state.ticks >= 30);
    }));
});

describe('the way to the panel, and full screen', () => {
  const openerIdle = (page) => page.evaluate(() => {
    const b = document.getElementById('open-settings');
    return b.hidden || b.classList.contains('idle');
  });

  test('the button fades when the pointer rests and comes back when it moves', () =>
    withStillPage(null, async (page) => {
      await page.mouse.move(100, 100);
      assert.equal(await openerIdle(page), false);
      await page.clock.runFor(2900);
      assert.equal(await openerIdle(page), false);
      await page.clock.runFor(200);
      assert.equal(await openerIdle(page), true);
      await page.mouse.move(120, 110);
      assert.equal(await openerIdle(page), false);
    }));

  test('a page with a fixed field has no button', () =>
    withPage(env.browser, {}, async (page) => {
      await load(page, env.url, 'seed=1&width=200&height=100');
      await page.mouse.move(10, 10);
      await page.mouse.move(50, 50);
      assert.equal(await page.locator('#open-settings').isHidden(), true);
    }));

  const fullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

  test('a click enters full screen, where the button hides', () =>
    withStillPage(null, async (page) => {
      await page.mouse.click(200, 200);
      await page.waitForFunction(() => document.getElementById('open-settings').hidden);
      assert.equal(await fullScreen(page), true);
      await page.mouse.move(10, 10);
      assert.equal(await page.locator('#open-settings').isHidden(), true);
    }));

  // Counts the page's requests for full screen, which itself comes a frame later.
  async function countFullscreenRequests(page) {
    await page.evaluate(() => {
      const request = Element.prototype.requestFullscreen;
      window.fullscreenRequests = 0;
      Element.prototype.requestFullscreen = function (...args) {
        window.fullscreenRequests++;
        return request.apply(this, args);
      };
    });
    return () => page.evaluate(() => window.fullscreenRequests);
  }

  // Enter, Space and F enter full screen; other keys do not.
  const keys = [
    { key: 'Enter', enters: true }, { key: 'Space', enters: true }, { key: 'f', enters: true },
    { key: 'a', enters: false }, { key: 'Tab', enters: false }, { key: 'Shift', enters: false },
  ];
  for (const { key, enters } of keys) {
    test(`${key} ${enters ? 'enters' : 'does not enter'} full screen`, () =>
      withStillPage(null, async (page) => {
        const requests = await countFullscreenRequests(page);
        await page.keyboard.press(key);
        assert.equal(await requests(), enters ? 1 : 0);
        if (enters) await page.waitForFunction(() => document.fullscreenElement !== null);
      }));
  }

  test('no key enters full screen while the panel is open', () =>
    withStillPage(null, async (page) => {
      const requests = await countFullscreenRequests(page);
      await openPanel(page);
      await page.locator('#limit').focus();
      for (const key of ['f', 's', 'a']) await page.keyboard.press(key);
      assert.equal(await requests(), 0);
      assert.equal(await dialogOpen(page), true);
    }));
});
