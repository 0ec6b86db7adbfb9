// The battle's passes: the enemy pass, the interceptor pass and fire control, and the
// reset and tick that drive them. They change the state of battle_state.h and draw as
// they go, on the form the shell hands the drawing (frmMain).
#pragma once

#include <cstdint>

#include "battle/battle_state.h"
#include "settings/settings.h"

// The enemy pass: spawn, move, wrap, draw, explode and land, slots in ascending order.
void MoveEnemies();
// The interceptor pass: erase, move, hit test, split carriers, leave or wrap, draw.
void MoveInterceptors();
// Puts interceptor i into flight from the launcher chosen by enemy i's x, on the course
// that meets enemy i if it holds its course. Needs Interceptors[i] inactive and
// Enemies[i] flying.
void LaunchInterceptor(int i);

// Prepares the battle for the client size of frmMain: seeds the generator with Seed,
// loads Settings into the two settings, sets the geometry and launchers, places the
// markers, clears the field and empties the tables. Level and the stale slot positions
// are kept.
void ResetBattle(uint32_t Seed, SettingsValues Settings);
// One tick: enemy pass, interceptor pass, fire-control pass.
void BattleTick();
