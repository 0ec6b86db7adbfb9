// A saver window of a chosen size with a recording canvas, and a battle reset on it
// from a fixed seed with chosen settings.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "battle/battle.h"
#include "settings/settings.h"
#include "display/battle_form.h"
#include "tests/fake_canvas.h"
#include "ui/null_canvas.h"

class BattleTest : public ::testing::Test {
 protected:
  TBattleForm Form;
  TFakeCanvas Canvas;
  TNullCanvas Null;  // for long runs where only the state matters

  void SetUp() override {
    Form.Canvas = &Canvas;
    frmMain = &Form;
    Level = 0;
  }
  void TearDown() override {
    frmMain = nullptr;
    Level = 0;
  }

  // Resets the battle on a Width x Height field, the generator seeded with Seed, with the
  // enemy limit Limit (else the default) and the markers shown.
  void Reset(int32_t Width, int32_t Height, uint32_t Seed = 1,
             int32_t Limit = DefaultMisailNum) {
    Form.ClientWidth = Width;
    Form.ClientHeight = Height;
    ResetBattle(Seed, {Limit, DefaultBaseVisible});
    Canvas.Calls.clear();
  }
};

// Why the counters disagree with the states in the table, or empty when they agree.
inline std::string CountersAgainstStates() {
  int Singles = 0, Carriers = 0;
  for (const EnemySlot &E : Enemies) {
    if (E.state == esCarrier)
      Carriers++;
    else if (E.state == esWarhead || E.state == esFragment || (E.state >= 10 && E.state <= 29))
      Singles++;
    else if (E.state != esEmpty)
      return "a slot in state " + std::to_string(E.state);
  }
  if (Singles == SingleCount && Carriers == CarrierCount) return {};
  return "counters " + std::to_string(SingleCount) + " and " + std::to_string(CarrierCount) +
         ", states " + std::to_string(Singles) + " and " + std::to_string(Carriers);
}

// The number of draws that Action takes from the generator, seeded with Seed first.
template <typename F>
int DrawsTakenBy(uint32_t Seed, F Action) {
  SeedRandom(Seed);
  Action();
  const int32_t Next[3] = {NextRandom(), NextRandom(), NextRandom()};
  SeedRandom(Seed);
  int32_t Window[3] = {NextRandom(), NextRandom(), NextRandom()};
  for (int Taken = 0; Taken < 10000; Taken++) {
    if (Window[0] == Next[0] && Window[1] == Next[1] && Window[2] == Next[2]) return Taken;
    Window[0] = Window[1];
    Window[1] = Window[2];
    Window[2] = NextRandom();
  }
  return -1;
}

// A seed whose next draw passes the one-in-200 spawn test.
inline uint32_t SeedPassingSpawnDraw() {
  for (uint32_t Seed = 0;; Seed++) {
    SeedRandom(Seed);
    if (NextRandom() % 200 == 0) return Seed;
  }
}
