#include "battle/battle_state.h"

TBattleState LiveBattle{};

void SeedRandom(uint32_t Seed) { LiveBattle.RandomSeed = Seed; }

int32_t NextRandom() {
  uint32_t &Seed = LiveBattle.RandomSeed;
  Seed = Seed * 22695477u + 1u;
  return static_cast<int32_t>((Seed >> 16) & 0x7FFF);
}
