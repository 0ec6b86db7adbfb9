// The page's folder as a Lively Wallpaper package and a Wallpaper Engine web project: each
// program's settings are the saver's two, with the dialog's texts and limits, and reach
// the battle through the program's own listener.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { load, settings, setup, state, webDir, withPage } from './harness.mjs';

const env = setup({ before, after });
const json = (name) => JSON.parse(readFileSync(join(webDir, name), 'utf8'));

describe('the wallpaper programs\' files', () => {
  test('Lively Wallpaper: a web wallpaper of index.html, with the two settings', () => {
    const info = json('LivelyInfo.json');
    assert.equal(info.Type, 1);  // a web page
    assert.equal(info.FileName, 'index.html');
    assert.equal(info.IsAbsolutePath, false);
    // Without it Lively never calls livelyWallpaperPlaybackChanged: its pause would not
    // reach the battle.
    assert.match(info.Arguments, /(^| )--pause-event true( |$)/);
    assert.ok(existsSync(join(webDir, info.Thumbnail)), info.Thumbnail);
    assert.deepEqual(json('LivelyProperties.json'), {
      misailnum: { type: 'slider', value: 100, text: 'Enemy missiles', min: 10, max: 256,
                   step: 1 },
      markers: { type: 'checkbox', value: true, text: 'Show launchers' },
    });
  });

  test('Wallpaper Engine: a web project of index.html, with the two settings', () => {
    const project = json('project.json');
    assert.equal(project.type, 'web');
    assert.equal(project.file, 'index.html');
    assert.ok(existsSync(join(webDir, project.preview)), project.preview);
    const { misailnum, markers } = project.general.properties;
    assert.deepEqual([misailnum.type, misailnum.text, misailnum.value, misailnum.min,
                      misailnum.max, misailnum.step],
                     ['slider', 'Enemy missiles', 100, 10, 256, 1]);
    assert.deepEqual([markers.type, markers.text, markers.value], ['bool', 'Show launchers', true]);
  });

  // A program reads its file without running the page, so the file cannot ask the core:
  // this catches the two drifting apart. The page's own slider asks it.
  test('their enemy limit and markers are the core\'s, as the page\'s slider is', () =>
    withPage(env.browser, {}, async (page) => {
      await load(page, env.url, 'seed=1');
      // [min, max, default] of the enemy limit, and whether markers show at first.
      const want = await page.evaluate(async () => {
        const core = await TolvaneCore();
        return [core._tolvane_min_misailnum(), core._tolvane_max_misailnum(),
                core._tolvane_default_misailnum(), core._tolvane_default_base_visible() !== 0];
      });
      const { misailnum: lively, markers: livelyMarkers } = json('LivelyProperties.json');
      assert.deepEqual([lively.min, lively.max, lively.value, livelyMarkers.value], want,
                       'LivelyProperties.json');
      const { misailnum: engine, markers: engineMarkers } = json('project.json').general.properties;
      assert.deepEqual([engine.min, engine.max, engine.value, engineMarkers.value], want,
                       'project.json');
      assert.deepEqual(await page.locator('#limit').evaluate((r) => [+r.min, +r.max, +r.value]),
                       want.slice(0, 3), 'the page\'s slider');
    }));
});

describe('the programs\' listeners', () => {
  // What a program sends, and the settings the page then runs with: numbers clamped as
  // the dialog clamps, the markers any true value.
  const cases = [
    { name: 'Lively', send: [['misailnum', 37], ['markers', false]], want: [37, 0] },
    { name: 'Lively', send: [['misailnum', 999], ['markers', true]], want: [256, 1] },
    { name: 'Lively', send: [['misailnum', 'x'], ['other', 5]], want: [100, 1] },
    { name: 'Wallpaper Engine', send: { misailnum: { value: 5 }, markers: { value: false } },
      want: [10, 0] },
    { name: 'Wallpaper Engine', send: { markers: { value: true }, misailnum: { value: 200.4 } },
      want: [200, 1] },
  ];
  for (const { name, send, want } of cases) {
    test(`${name}: ${JSON.stringify(send)}`, () => withPage(env.browser, {}, async (page) => {
      await load(page, env.url, 'seed=1');
      await page.evaluate(([name, send]) => {
        if (name === 'Lively') for (const [key, value] of send) livelyPropertyListener(key, value);
        else wallpaperPropertyListener.applyUserProperties(send);
      }, [name, send]);
      assert.deepEqual(await settings(page), { misailnum: want[0], markers: want[1] });
      const changed = want[0] !== 100 || want[1] !== 1;
      // Lively sends each setting alone; Wallpaper Engine all at once, one new battle.
      const starts = (await state(page)).starts;
      if (changed && name === 'Lively') assert.ok(starts >= 2, 'a new battle');
      if (name !== 'Lively') assert.equal(starts, 2);
      // The program has its own settings: the page's button and hint step aside.
      if (changed) {
        assert.equal(await page.locator('#open-settings').isHidden(), true);
        assert.equal(await page.locator('#hint').isHidden(), true);
      }
    }));
  }

  test('settings sent before the battle loads are the first battle\'s', () =>
    withPage(env.browser, {}, async (page) => {
      await page.addInitScript(() => {
        document.addEventListener('DOMContentLoaded', () => {
          window.livelyPropertyListener('misailnum', 42);
          window.livelyPropertyListener('markers', false);
        });
      });
      await load(page, env.url, 'seed=1');
      assert.deepEqual(await settings(page), { misailnum: 42, markers: 0 });
      assert.equal((await state(page)).starts, 1);
    }));
});
