// The page's words in each language it speaks, and the language it speaks: the first of
// the browser's preferred languages that it has, else English. The panel's texts are the
// Windows dialog's in the same language.
'use strict';

const PageWords = {
  en: {
    title: 'Tolvane: missile-defence screen saver',
    open: 'Settings…',
    caption: 'Tolvane Settings',
    close: 'Close',
    heading: 'Tolvane screen saver',
    subtitle: 'Shoots down enemy missiles as they fall',
    markers: 'Show launchers',
    limitName: 'Enemy missiles',
    limit: 'Enemy missiles: ',
    ok: 'OK',
    cancel: 'Cancel',
    hint: 'Click or press Enter for full screen; S for settings',
    touchHint: 'Tap: settings; tap again: full screen',
    still: 'Motion is reduced: this is a still picture. Click or press Enter to run the battle.',
    failed: 'The battle could not be loaded: tolvane-core.js or tolvane-core.wasm is ' +
            'missing or damaged.',
    field: 'Tolvane: enemy missiles fall and are shot down',
  },
  ja: {
    title: 'Tolvane: ミサイル防衛スクリーンセーバー',
    open: '設定…',
    caption: '設定ダイアログ',
    close: '閉じる',
    heading: 'Ventrel　スクリーンセーバー',
    subtitle: '落ちてくる敵ミサイルを迎撃します',
    markers: '発射台の表示',
    limitName: '敵の飛来数',
    limit: '敵の飛来数　＝　',
    ok: 'OK',
    cancel: 'ｷｬﾝｾﾙ',
    hint: 'クリックまたは Enter キーで全画面、S キーで設定',
    touchHint: 'タップで設定、もう一度タップで全画面',
    still: '動きを減らす設定のため静止画です。クリックまたは Enter キーで動き出します。',
    failed: '読み込めませんでした。tolvane-core.js か tolvane-core.wasm がないか、' +
            '壊れています。',
    field: 'Tolvane: 落ちてくる敵ミサイルを迎撃します',
  },
  de: {
    title: 'Tolvane: Raketenabwehr-Bildschirmschoner',
    open: 'Einstellungen…',
    caption: 'Tolvane-Einstellungen',
    close: 'Schließen',
    heading: 'Tolvane-Bildschirmschoner',
    subtitle: 'Fängt herabfallende feindliche Raketen ab',
    markers: 'Abschussrampen anzeigen',
    limitName: 'Feindliche Raketen',
    limit: 'Feindliche Raketen: ',
    ok: 'OK',
    cancel: 'Abbrechen',
    hint: 'Klicken oder Eingabetaste für Vollbild; S für Einstellungen',
    touchHint: 'Tippen: Einstellungen; erneut tippen: Vollbild',
    still: 'Bewegung ist reduziert: Dies ist ein Standbild. Klicken oder die Eingabetaste ' +
           'drücken, um die Schlacht zu starten.',
    failed: 'Die Schlacht konnte nicht geladen werden: tolvane-core.js oder ' +
            'tolvane-core.wasm fehlt oder ist beschädigt.',
    field: 'Tolvane: Feindliche Raketen fallen und werden abgeschossen',
  },
  fr: {
    title: 'Tolvane\u00a0: écran de veille de défense antimissile',
    open: 'Paramètres…',
    caption: 'Paramètres de Tolvane',
    close: 'Fermer',
    heading: 'Écran de veille Tolvane',
    subtitle: 'Intercepte les missiles ennemis qui tombent',
    markers: 'Afficher les rampes de lancement',
    limitName: 'Missiles ennemis',
    limit: 'Missiles ennemis\u00a0: ',
    ok: 'OK',
    cancel: 'Annuler',
    hint: 'Cliquez ou appuyez sur Entrée pour le plein écran\u00a0; S pour les paramètres',
    touchHint: 'Touchez\u00a0: paramètres\u00a0; touchez encore\u00a0: plein écran',
    still: 'Animations réduites\u00a0: ceci est une image fixe. Cliquez ou appuyez sur ' +
           'Entrée pour lancer la bataille.',
    failed: 'Impossible de charger la bataille\u00a0: tolvane-core.js ou tolvane-core.wasm ' +
            'est absent ou endommagé.',
    field: 'Tolvane\u00a0: des missiles ennemis tombent et sont abattus',
  },
  es: {
    title: 'Tolvane: protector de pantalla de defensa antimisiles',
    open: 'Configuración…',
    caption: 'Configuración de Tolvane',
    close: 'Cerrar',
    heading: 'Protector de pantalla Tolvane',
    subtitle: 'Intercepta los misiles enemigos que caen',
    markers: 'Mostrar las lanzaderas',
    limitName: 'Misiles enemigos',
    limit: 'Misiles enemigos: ',
    ok: 'Aceptar',
    cancel: 'Cancelar',
    hint: 'Haz clic o pulsa Intro para pantalla completa; S para la configuración',
    touchHint: 'Toca: configuración; vuelve a tocar: pantalla completa',
    still: 'Movimiento reducido: esto es una imagen fija. Haz clic o pulsa Intro para ' +
           'iniciar la batalla.',
    failed: 'No se pudo cargar la batalla: falta tolvane-core.js o tolvane-core.wasm, o ' +
            'está dañado.',
    field: 'Tolvane: caen misiles enemigos y son derribados',
  },
  'pt-BR': {
    title: 'Tolvane: proteção de tela de defesa antimísseis',
    open: 'Configurações…',
    caption: 'Configurações do Tolvane',
    close: 'Fechar',
    heading: 'Proteção de tela Tolvane',
    subtitle: 'Intercepta os mísseis inimigos que caem',
    markers: 'Mostrar as bases de lançamento',
    limitName: 'Mísseis inimigos',
    limit: 'Mísseis inimigos: ',
    ok: 'OK',
    cancel: 'Cancelar',
    hint: 'Clique ou pressione Enter para tela cheia; S para configurações',
    touchHint: 'Toque: configurações; toque de novo: tela cheia',
    still: 'Movimento reduzido: esta é uma imagem parada. Clique ou pressione Enter para ' +
           'iniciar a batalha.',
    failed: 'Não foi possível carregar a batalha: tolvane-core.js ou tolvane-core.wasm ' +
            'está ausente ou danificado.',
    field: 'Tolvane: mísseis inimigos caem e são abatidos',
  },
  it: {
    title: 'Tolvane: salvaschermo di difesa antimissile',
    open: 'Impostazioni…',
    caption: 'Impostazioni di Tolvane',
    close: 'Chiudi',
    heading: 'Screen saver Tolvane',
    subtitle: 'Intercetta i missili nemici in caduta',
    markers: 'Mostra le rampe di lancio',
    limitName: 'Missili nemici',
    limit: 'Missili nemici: ',
    ok: 'OK',
    cancel: 'Annulla',
    hint: 'Fai clic o premi Invio per lo schermo intero; S per le impostazioni',
    touchHint: 'Tocca: impostazioni; tocca di nuovo: schermo intero',
    still: 'Movimento ridotto: questa è un\u2019immagine fissa. Fai clic o premi Invio per ' +
           'avviare la battaglia.',
    failed: 'Impossibile caricare la battaglia: tolvane-core.js o tolvane-core.wasm manca ' +
            'o è danneggiato.',
    field: 'Tolvane: i missili nemici cadono e vengono abbattuti',
  },
  ru: {
    title: 'Tolvane: заставка «Противоракетная оборона»',
    open: 'Параметры…',
    caption: 'Параметры Tolvane',
    close: 'Закрыть',
    heading: 'Заставка Tolvane',
    subtitle: 'Перехватывает падающие вражеские ракеты',
    markers: 'Показывать пусковые установки',
    limitName: 'Вражеские ракеты',
    limit: 'Вражеских ракет: ',
    ok: 'ОК',
    cancel: 'Отмена',
    hint: 'Щелчок или Enter — полный экран; S — параметры',
    touchHint: 'Касание — параметры; ещё касание — полный экран',
    still: 'Движение уменьшено: это неподвижная картинка. Щёлкните или нажмите Enter, ' +
           'чтобы начать бой.',
    failed: 'Не удалось загрузить бой: файл tolvane-core.js или tolvane-core.wasm ' +
            'отсутствует или повреждён.',
    field: 'Tolvane: вражеские ракеты падают и сбиваются',
  },
  'zh-CN': {
    title: 'Tolvane：导弹防御屏幕保护程序',
    open: '设置…',
    caption: 'Tolvane 设置',
    close: '关闭',
    heading: 'Tolvane 屏幕保护程序',
    subtitle: '拦截落下的敌方导弹',
    markers: '显示发射台',
    limitName: '敌方导弹数',
    limit: '敌方导弹数：',
    ok: '确定',
    cancel: '取消',
    hint: '单击或按 Enter 键全屏；按 S 键打开设置',
    touchHint: '点按：设置；再次点按：全屏',
    still: '已减少动态效果：这是一张静止画面。单击或按 Enter 键开始战斗。',
    failed: '无法加载战斗：tolvane-core.js 或 tolvane-core.wasm 缺失或已损坏。',
    field: 'Tolvane：敌方导弹落下并被击落',
  },
  ko: {
    title: 'Tolvane: 미사일 방어 화면 보호기',
    open: '설정…',
    caption: 'Tolvane 설정',
    close: '닫기',
    heading: 'Tolvane 화면 보호기',
    subtitle: '떨어지는 적 미사일을 요격합니다',
    markers: '발사대 표시',
    limitName: '적 미사일 수',
    limit: '적 미사일 수: ',
    ok: '확인',
    cancel: '취소',
    hint: '클릭하거나 Enter 키를 누르면 전체 화면, S 키를 누르면 설정',
    touchHint: '탭: 설정, 다시 탭: 전체 화면',
    still: '동작 줄이기가 켜져 있어 정지 화면입니다. 클릭하거나 Enter 키를 누르면 전투가 ' +
           '시작됩니다.',
    failed: '전투를 불러올 수 없습니다. tolvane-core.js 또는 tolvane-core.wasm이 없거나 ' +
            '손상되었습니다.',
    field: 'Tolvane: 적 미사일이 떨어지고 격추됩니다',
  },
};

// The first of the preferred language tags the page speaks. Brazilian Portuguese stands
// for Portuguese without a country, Simplified Chinese for Chinese without a script or
// with the simplified one (mainland China, Singapore); other countries' Portuguese and
// traditional Chinese are not spoken here. Anything else than a tag is passed over.
function chooseLanguage(preferred) {
  for (const tag of Array.isArray(preferred) ? preferred : []) {
    if (typeof tag !== 'string') continue;
    const [language, ...subtags] = tag.toLowerCase().split(/[-_]/);
    if (language === 'pt') {
      if (subtags.length === 0 || subtags[0] === 'br') return 'pt-BR';
    } else if (language === 'zh') {
      if (subtags.length === 0 || ['cn', 'sg', 'hans'].includes(subtags[0])) return 'zh-CN';
    } else if (Object.hasOwn(PageWords, language) && /^[a-z]{2}$/.test(language)) {
      return language;
    }
  }
  return 'en';
}

const language = chooseLanguage(
  navigator.languages?.length ? [...navigator.languages] : [navigator.language]);
const words = PageWords[language];

// The page's own texts and names in its language; the panel's labels too, before any
// script that may fail to load has run.
(function speak() {
  document.documentElement.lang = language;
  document.title = words.title;
  const text = (id, value) => { document.getElementById(id).textContent = value; };
  text('open-settings', words.open);
  text('settings-caption', words.caption);
  text('title', words.heading);
  text('subtitle', words.subtitle);
  text('markers-text', words.markers);
  text('limit-label', words.limitName);
  text('ok', words.ok);
  text('cancel', words.cancel);
  document.getElementById('close').setAttribute('aria-label', words.close);
  document.getElementById('limit').setAttribute('aria-label', words.limitName);
})();
