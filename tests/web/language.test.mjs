// The page in the browser's language: the first of its preferred languages that the page
// speaks, English for any other. Its title, hint, panel, accessible names and failure
// message in that language, and the panel's texts within their places.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { load, openPage, setup, withPage } from './harness.mjs';

const env = setup({ before, after });

// What each language's page says: <html lang>, the title, the hint, the panel's caption,
// check box, limit label before its number, OK and Cancel, and how a failure begins.
const English = {
  lang: 'en', title: 'Tolvane: missile-defence screen saver',
  hint: 'Click or press Enter for full screen; S for settings', caption: 'Tolvane Settings',
  markers: 'Show launchers', limit: 'Enemy missiles: ', ok: 'OK', cancel: 'Cancel',
  failed: 'The battle could not be loaded',
};
const German = {
  lang: 'de', title: 'Tolvane: Raketenabwehr-Bildschirmschoner',
  hint: 'Klicken oder Eingabetaste für Vollbild; S für Einstellungen',
  caption: 'Tolvane-Einstellungen', markers: 'Abschussrampen anzeigen',
  limit: 'Feindliche Raketen: ', ok: 'OK', cancel: 'Abbrechen',
  failed: 'Die Schlacht konnte nicht geladen werden',
};
const BrazilianPortuguese = {
  lang: 'pt-BR', title: 'Tolvane: proteção de tela de defesa antimísseis',
  hint: 'Clique ou pressione Enter para tela cheia; S para configurações',
  caption: 'Configurações do Tolvane', markers: 'Mostrar as bases de lançamento',
  limit: 'Mísseis inimigos: ', ok: 'OK', cancel: 'Cancelar',
  failed: 'Não foi possível carregar a batalha',
};
const Languages = {
  'en-US': English,
  'ja-JP': {
    lang: 'ja', title: 'Tolvane: ミサイル防衛スクリーンセーバー',
    hint: 'クリックまたは Enter キーで全画面、S キーで設定', caption: '設定ダイアログ',
    markers: '発射台の表示', limit: '敵の飛来数　＝　', ok: 'OK', cancel: 'ｷｬﾝｾﾙ',
    failed: '読み込めませんでした',
  },
  'de-DE': German,
  'fr-FR': {
    lang: 'fr', title: 'Tolvane\u00a0: écran de veille de défense antimissile',
    hint: 'Cliquez ou appuyez sur Entrée pour le plein écran\u00a0; S pour les paramètres',
    caption: 'Paramètres de Tolvane', markers: 'Afficher les rampes de lancement',
    limit: 'Missiles ennemis\u00a0: ', ok: 'OK', cancel: 'Annuler',
    failed: 'Impossible de charger la bataille',
  },
  'es-ES': {
    lang: 'es', title: 'Tolvane: protector de pantalla de defensa antimisiles',
    hint: 'Haz clic o pulsa Intro para pantalla completa; S para la configuración',
    caption: 'Configuración de Tolvane', markers: 'Mostrar las lanzaderas',
    limit: 'Misiles enemigos: ', ok: 'Aceptar', cancel: 'Cancelar',
    failed: 'No se pudo cargar la batalla',
  },
  'pt-BR': BrazilianPortuguese,
  'it-IT': {
    lang: 'it', title: 'Tolvane: salvaschermo di difesa antimissile',
    hint: 'Fai clic o premi Invio per lo schermo intero; S per le impostazioni',
    caption: 'Impostazioni di Tolvane', markers: 'Mostra le rampe di lancio',
    limit: 'Missili nemici: ', ok: 'OK', cancel: 'Annulla',
    failed: 'Impossibile caricare la battaglia',
  },
  'ru-RU': {
    lang: 'ru', title: 'Tolvane: заставка «Противоракетная оборона»',
    hint: 'Щелчок или Enter — полный экран; S — параметры', caption: 'Параметры Tolvane',
    markers: 'Показывать пусковые установки', limit: 'Вражеских ракет: ', ok: 'ОК',
    cancel: 'Отмена', failed: 'Не удалось загрузить бой',
  },
  'zh-CN': {
    lang: 'zh-CN', title: 'Tolvane：导弹防御屏幕保护程序', hint: '单击或按 Enter 键全屏；按 S 键打开设置',
    caption: 'Tolvane 设置', markers: '显示发射台', limit: '敌方导弹数：', ok: '确定',
    cancel: '取消', failed: '无法加载战斗',
  },
  'ko-KR': {
    lang: 'ko', title: 'Tolvane: 미사일 방어 화면 보호기',
    hint: '클릭하거나 Enter 키를 누르면 전체 화면, S 키를 누르면 설정', caption: 'Tolvane 설정',
    markers: '발사대 표시', limit: '적 미사일 수: ', ok: '확인', cancel: '취소',
    failed: '전투를 불러올 수 없습니다',
  },
  // Another language, an unknown one, another country's Portuguese, traditional Chinese.
  'nl-NL': English,
  'xx-YY': English,
  'pt-PT': English,
  'zh-TW': English,
  // The language as a whole, or another of its countries.
  'de-AT': German,
  pt: BrazilianPortuguese,
};
// The panel's parts as the page lays them out: their boxes, and whether a text runs past
// its own box.
const panelBoxes = (page) => page.evaluate(() => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  const parts = ['icon', 'title', 'subtitle', 'markers-box', 'limit-label', 'limit', 'ok',
                 'cancel'];
  return {
    dialog: box(document.getElementById('settings')),
    parts: Object.fromEntries(parts.map((id) => {
      const element = document.getElementById(id);
      return [id, { ...box(element), overflows: element.scrollWidth > element.clientWidth + 1 }];
    })),
  };
});

function layoutProblems({ dialog, parts }) {
  const problems = [];
  const entries = Object.entries(parts);
  for (const [id, p] of entries) {
    if (p.overflows) problems.push(`${id}: its text runs past its box`);
    if (p.left < dialog.left || p.right > dialog.right || p.top < dialog.top ||
        p.bottom > dialog.bottom)
      problems.push(`${id} outside the panel`);
  }
  entries.forEach(([a, p], i) => {
    for (const [b, q] of entries.slice(i + 1))
      if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom)
        problems.push(`${a} overlaps ${b}`);
  });
  if (dialog.right > 640 || dialog.bottom > 480 || dialog.left < 0 || dialog.top < 0)
    problems.push('the panel is not within the window');
  return problems;
}

describe('the page in the browser\'s language', () => {
  for (const [locale, want] of Object.entries(Languages)) {
    test(`${locale}: ${want.lang}`, () => withPage(env.browser, { locale }, async (page) => {
      await load(page, env.url, 'seed=1');
      assert.equal(await page.evaluate(() => document.documentElement.lang), want.lang);
      assert.equal(await page.title(), want.title);
      assert.equal(await page.locator('#hint').textContent(), want.hint);
      await page.keyboard.press('s');
      await page.locator('#settings').waitFor({ state: 'visible' });
      assert.deepEqual(
        await page.evaluate(() => ['settings-caption', 'markers-box', 'limit-label', 'ok',
                                   'cancel'].map((id) => document.getElementById(id).textContent)),
        [want.caption, want.markers, `${want.limit}100`, want.ok, want.cancel]);
      // The label follows the slider in every language.
      await page.locator('#limit').fill('37');
      assert.equal(await page.locator('#limit-label').textContent(), `${want.limit}37`);
      assert.deepEqual(layoutProblems(await panelBoxes(page)), []);
    }));
  }
});

describe('the failure message in the browser\'s language', () => {
  for (const [locale, want] of Object.entries(Languages)) {
    test(`${locale}: ${want.lang}`, async () => {
      const page = await openPage(env.browser, { locale });
      try {
        await page.route('**/tolvane-core.wasm', (route) => route.fulfill({ status: 404 }));
        await page.goto(env.url);
        await page.waitForSelector('html[data-failed]', { state: 'attached', timeout: 15000 });
        const message = page.locator('#message');
        assert.equal(await message.isVisible(), true);
        assert.ok((await message.textContent()).startsWith(want.failed),
                  await message.textContent());
        assert.equal(await message.getAttribute('lang'), want.lang);
      } finally {
        await page.context().close();
      }
    });
  }
});

// The browser's list in order, as its settings give it: the first the page speaks wins;
// none, or nothing usable, is English.
describe('the first preferred language the page speaks', () => {
  const lists = [
    [['pt-PT', 'zh-Hant-TW', 'de-CH', 'ja'], 'de'],
    [['nl', 'zh-Hans-CN', 'ko'], 'zh-CN'],
    [['zh'], 'zh-CN'],
    [['EN-gb'], 'en'],
    [['ko_KR'], 'ko'],
    [[], 'en'],
    [['', '*', 'x-klingon', 'i-default'], 'en'],
  ];
  for (const [languages, lang] of lists) {
    test(`${JSON.stringify(languages)}: ${lang}`, () =>
      withPage(env.browser, { locale: 'en-US' }, async (page) => {
        await page.addInitScript((list) => {
          Object.defineProperty(Navigator.prototype, 'languages', { get: () => list });
        }, languages);
        await load(page, env.url, 'seed=1');
        assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
        assert.notEqual(await page.locator('#hint').textContent(), '');
      }));
  }
});

// A longer hint than the English one wraps in a narrow window rather than running off it.
test('the hint stays within a narrow window', () =>
  withPage(env.browser, { locale: 'fr-FR', viewport: { width: 360, height: 640 } },
    async (page) => {
      await load(page, env.url, 'seed=1');
      const box = await page.locator('#hint').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= 360, JSON.stringify(box));
      assert.ok(await page.locator('#hint').evaluate((h) => h.scrollWidth <= h.clientWidth));
    }));
