// The page for everyone: keyboard alone, touch, the first-load hint in the browser's
// language, accessible names, reduced motion, and what it says when it cannot load.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, difference, load, openPage, settings, setup, simPixels, state, stored,
  webDir, withPage,
} from './harness.mjs';

const env = setup({ before, after });

// A live page on a clock the test moves.
async function clockPage(options, query = 'seed=1') {
  const page = await openPage(env.browser, options);
  await page.clock.install();
  await load(page, env.url, query);
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return page;
}

async function withClockPage(options, body, query) {
  const page = await clockPage(options, query);
  try {
    await body(page);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.context().close();
  }
}

const opener = (page) => page.evaluate(() => {
  const b = document.getElementById('open-settings');
  return { shown: !b.hidden && !b.classList.contains('idle'), focused: document.activeElement === b };
});
const panelOpen = (page) => page.evaluate(() => document.getElementById('settings').open);
const fullScreen = (page) => page.evaluate(() => document.fullscreenElement !== null);

describe('keyboard alone', () => {
  // Both ways to the panel, then the panel by keys: Space toggles the box, End moves the
  // slider, Enter keeps them.
  const ways = {
    'Tab then Enter': async (page) => {
      await page.keyboard.press('Tab');
      assert.deepEqual(await opener(page), { shown: true, focused: true });
      await page.keyboard.press('Enter');
    },
    S: (page) => page.keyboard.press('s'),
  };
  for (const [name, open] of Object.entries(ways)) {
    test(`${name} opens the settings, and keys alone keep new ones`, () =>
      withClockPage({}, async (page) => {
        // Long after the button faded.
        await page.clock.runFor(5000);
        await open(page);
        assert.equal(await panelOpen(page), true);
        assert.equal(await fullScreen(page), false);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'markers');
        await page.keyboard.press('Space');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'limit');
        await page.keyboard.press('End');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => window.tolvane.state.starts === 2);
        assert.equal(await panelOpen(page), false);
        assert.equal(await stored(page), '256\r\n0\r\n');
        assert.deepEqual(await settings(page), { misailnum: 256, markers: 0 });
      }));
  }

  test('in full screen, S still opens the settings', () =>
    withClockPage({}, async (page) => {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      await page.keyboard.press('s');
      assert.equal(await panelOpen(page), true);
    }));
});

describe('touch', () => {
  const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
                  isMobile: true };

  test('a tap shows the button, a second tap enters full screen', () =>
    withClockPage(phone, async (page) => {
      await page.clock.runFor(5000);
      assert.equal((await opener(page)).shown, false);
      await page.tap('#field', { position: { x: 200, y: 400 } });
      assert.equal((await opener(page)).shown, true);
      assert.equal(await fullScreen(page), false);
      await page.tap('#field', { position: { x: 200, y: 400 } });
      await page.waitForFunction(() => document.fullscreenElement !== null);
      // In full screen a tap brings the button back too.
      await page.clock.runFor(5000);
      await page.tap('#field', { position: { x: 100, y: 300 } });
      assert.equal((await opener(page)).shown, true);
    }));

  test('a double tap enters full screen', () =>
    withClockPage(phone, async (page) => {
      await page.clock.runFor(5000);
      await page.locator('#field').dispatchEvent('pointerdown', { pointerType: 'touch' });
      await page.locator('#field').dispatchEvent('dblclick');
      await page.waitForFunction(() => document.fullscreenElement !== null);
    }));

  test('every target is at least 44 CSS pixels each way', () =>
    withClockPage(phone, async (page) => {
      await page.clock.runFor(5000);
      await page.tap('#field', { position: { x: 200, y: 400 } });
      const targets = ['#open-settings'];
      const sizes = {};
      const measure = async () => {
        for (const selector of targets) {
          const box = await page.locator(selector).boundingBox();
          sizes[selector] = [Math.floor(box.width), Math.floor(box.height)];
        }
      };
      await measure();
      await page.tap('#open-settings');
      assert.equal(await panelOpen(page), true);
      targets.push('#close', '#markers-box', '#limit', '#ok', '#cancel');
      await measure();
      for (const [selector, [width, height]] of Object.entries(sizes))
        assert.ok(width >= 44 && height >= 44, `${selector} is ${width} x ${height}`);
    }));
});

describe('the first-load hint', () => {
  const hints = [
    { locale: 'en-US', text: 'Click or press Enter for full screen; S for settings' },
    { locale: 'ja-JP', text: 'クリックまたは Enter キーで全画面、S キーで設定' },
    { locale: 'en-GB', hasTouch: true, text: 'Tap: settings; tap again: full screen' },
    { locale: 'ja', hasTouch: true, text: 'タップで設定、もう一度タップで全画面' },
  ];
  for (const { locale, hasTouch, text } of hints) {
    test(`${locale}${hasTouch ? ', touch' : ''}: "${text}", fading`, () =>
      withClockPage({ locale, hasTouch }, async (page) => {
        const hint = page.locator('#hint');
        assert.equal(await hint.textContent(), text);
        assert.equal(await hint.isVisible(), true);
        assert.equal(await hint.evaluate((h) => h.classList.contains('faded')), false);
        await page.clock.runFor(4100);
        assert.equal(await hint.evaluate((h) => h.classList.contains('faded')), true);
      }));
  }

  test('a page with a fixed field has none', () => withPage(env.browser, {}, async (page) => {
    await load(page, env.url, 'seed=1&width=200&height=100');
    assert.equal(await page.locator('#hint').isHidden(), true);
  }));
});

describe('the controls and the canvas have accessible names', () => {
  const names = [
    { locale: 'en-US', canvas: /^Tolvane: enemy missiles/, button: 'Settings…',
      slider: 'Enemy missiles', checkbox: 'Show launchers', dialog: 'Tolvane Settings',
      close: 'Close' },
    { locale: 'ja-JP', canvas: /^Tolvane: 落ちてくる/, button: '設定…', slider: '敵の飛来数',
      checkbox: '発射台の表示', dialog: '設定ダイアログ', close: '閉じる' },
  ];
  for (const { locale, canvas, button, slider, checkbox, dialog, close } of names) {
    test(locale, () => withClockPage({ locale }, async (page) => {
      assert.equal(await page.getByRole('img', { name: canvas }).count(), 1);
      await page.getByRole('button', { name: button }).focus();
      await page.keyboard.press('Enter');
      assert.equal(await page.getByRole('slider', { name: slider }).count(), 1);
      assert.equal(await page.getByRole('checkbox', { name: checkbox }).count(), 1);
      assert.equal(await page.getByRole('dialog', { name: dialog }).count(), 1);
      assert.equal(await page.getByRole('button', { name: close, exact: true }).count(), 1);
    }));
  }
});

describe('reduced motion', () => {
  test('a still picture of a running battle and a note until a click', () =>
    withClockPage({ reducedMotion: 'reduce' }, async (page) => {
      await page.clock.runFor(2000);
      assert.equal((await state(page)).ticks, 600);
      assert.equal((await state(page)).frames, 0);
      assert.match(await page.locator('#note').textContent(), /^Motion is reduced/);
      // The still picture is the battle 600 ticks in.
      const expected = await simPixels(['--seed', '1', '--ticks', '600', '--width', '640',
                                        '--height', '480']);
      const problem = difference(await canvasPixels(page), expected);
      assert.equal(problem, null, problem);
      // The click runs it, and is not taken for full screen.
      await page.mouse.click(300, 200);
      await page.clock.runFor(1000);
      assert.ok((await state(page)).ticks >= 690);
      assert.equal(await page.locator('#note').isHidden(), true);
      assert.equal(await fullScreen(page), false);
    }));

  test('Enter runs it too', () =>
    withClockPage({ reducedMotion: 'reduce' }, async (page) => {
      await page.keyboard.press('Enter');
      await page.clock.runFor(1000);
      assert.ok((await state(page)).ticks >= 690);
    }));
});

describe('when the battle cannot load, the page says so', () => {
  const failures = {
    'the .wasm is missing': (page) =>
      page.route('**/tolvane-core.wasm', (route) => route.fulfill({ status: 404 })),
    'the script is missing': (page) =>
      page.route('**/tolvane-core.js', (route) => route.fulfill({ status: 404 })),
  };
  for (const [name, fault] of Object.entries(failures)) {
    test(name, async () => {
      const page = await openPage(env.browser);
      try {
        await fault(page);
        await page.goto(env.url);
        await page.waitForSelector('html[data-failed]', { state: 'attached', timeout: 15000 });
        const message = page.locator('#message');
        assert.equal(await message.isVisible(), true);
        assert.match(await message.textContent(), /^The battle could not be loaded/);
      } finally {
        await page.context().close();
      }
    });
  }

});

test('with JavaScript switched off, the page says it needs it', async () => {
  const page = await openPage(env.browser, { javaScriptEnabled: false });
  try {
    await page.goto(env.url);
    const text = page.locator('noscript p');
    assert.equal(await text.isVisible(), true);
    assert.match(await text.textContent(), /needs JavaScript to run/);
  } finally {
    await page.context().close();
  }
});

// A desktop's file manager, Lively Wallpaper and Wallpaper Engine open the page as a file,
// where it may not fetch its .wasm: it runs from the script that holds its bytes.
test('opened as a file, the page runs', async () => {
  const page = await openPage(env.browser);
  try {
    await page.goto(`${pathToFileURL(join(webDir, 'index.html')).href}?seed=1`);
    await page.waitForSelector('html[data-ready]', { state: 'attached', timeout: 15000 });
    await page.waitForFunction(() => window.tolvane.state.ticks >= 50);
    assert.equal(await page.locator('#message').isHidden(), true);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.context().close();
  }
});
