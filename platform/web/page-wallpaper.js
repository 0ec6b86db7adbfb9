// A wallpaper program's settings. Lively Wallpaper calls livelyPropertyListener(name,
// value) for each of its LivelyProperties.json; Wallpaper Engine
// wallpaperPropertyListener.applyUserProperties with those of project.json that changed.
// Both map onto the page's two settings. They may come before the core runs: until
// page.js sets wallpaper.apply, they wait here. So do the programs' pause and play
// (Lively's livelyWallpaperPlaybackChanged, which its --pause-event argument asks for;
// Wallpaper Engine's setPaused) and Wallpaper Engine's frame limit (the fps of
// applyGeneralProperties), until page.js sets wallpaper.playback.
'use strict';

const wallpaper = {
  noted: {},    // settings as they came, not yet applied
  apply: null,  // applies what take() gives; page.js's, once the battle runs
  paused: false,
  fps: 0,          // the frame limit, 0 for none
  playback: null,  // hands paused and fps to the battle; page.js's, once it runs

  pause(paused) {
    this.paused = paused;
    this.playback?.();
  },

  limitFrames(fps) {
    this.fps = Number.isFinite(fps) && fps > 0 ? fps : 0;
    this.playback?.();
  },

  // Notes one setting; true when it is one of the two.
  note(name, value) {
    if (name === 'misailnum' && Number.isFinite(Number(value)))
      this.noted.misailnum = Math.round(Number(value));
    else if (name === 'markers') this.noted.markers = value ? 1 : 0;
    else return false;
    return true;
  },

  // Whether any setting waits.
  waiting() {
    return Object.keys(this.noted).length > 0;
  },

  // The settings noted since the last take, the enemy limit clamped as the dialog clamps.
  take(limits) {
    const taken = this.noted;
    this.noted = {};
    if ('misailnum' in taken) taken.misailnum = limits.clampMisailNum(taken.misailnum);
    return taken;
  },
};

window.livelyPropertyListener = (name, value) => {
  if (wallpaper.note(name, value)) wallpaper.apply?.();
};
// Lively sends the state as JSON text, {"IsPaused": true}, or (its newer player) as that
// object; anything else is not its.
window.livelyWallpaperPlaybackChanged = (data) => {
  let playback = data;
  try {
    if (typeof data === 'string') playback = JSON.parse(data);
  } catch {
    return;
  }
  if (typeof playback?.IsPaused === 'boolean') wallpaper.pause(playback.IsPaused);
};
window.wallpaperPropertyListener = {
  applyUserProperties(properties) {
    let known = false;
    for (const [name, property] of Object.entries(properties ?? {}))
      known = wallpaper.note(name, property?.value) || known;
    if (known) wallpaper.apply?.();  // one new battle for all of them
  },
  // The program's own settings: of them the frame limit bears on the page.
  applyGeneralProperties(properties) {
    if (properties && 'fps' in properties) wallpaper.limitFrames(Number(properties.fps));
  },
  setPaused(paused) {
    wallpaper.pause(paused === true);
  },
};
