// The battle's state: process-wide tables of enemies and their interceptors, the
// counters, the threat level, the field geometry and the generator. The passes that
// change it are in battle.h; the drawing reads it. Nothing here allocates; everything
// runs on the one user-interface thread.
#pragma once

#include <cstdint>

constexpr int SlotCount = 256;

// EnemySlot::state values. 1..9 are flying (only 1, 2, 3 are stored), 10..29 exploding,
// where state - 10 is the explosion frame shown next.
enum : int32_t {
  esEmpty = 0,
  esWarhead = 1,
  esCarrier = 2,
  esFragment = 3,
  esExplosion = 10,
};

struct EnemySlot {
  double x, y;    // centre
  double dx, dy;  // velocity, pixels per tick; always whole numbers
  int32_t state;
};

struct InterceptorSlot {
  double x, y;    // centre
  double dx, dy;  // velocity fixed at launch, length InterceptorSpeed
  int32_t active;
};

constexpr double InterceptorSpeed = 6.0;
constexpr int32_t MaxLevel = 99999;

// One battle's whole state, as plain data: the tables (interceptor slot i only ever
// chases enemy slot i), the counters, the threat level, the field, the launchers and the
// generator. Several battles (one a monitor) take turns in the live one: each is copied
// in for its ticks and out when another's turn comes, so the passes run on the globals
// below whatever the number of battles. Aligned to a cache line, as the compiler aligns a
// large table of its own: without it a tick was measured 10 % slower.
struct alignas(64) TBattleState {
  EnemySlot Enemies[SlotCount];
  InterceptorSlot Interceptors[SlotCount];
  int32_t SingleCount;   // slots in states 1, 3 and 10..29
  int32_t CarrierCount;  // slots in state 2
  int32_t Level;         // threat level, 0..MaxLevel, only grows
  int32_t FieldLeft, FieldTop, FieldWidth, FieldHeight, FieldRight, FieldBottom;
  int32_t BaseLX, BaseCX, BaseRX;
  uint32_t RandomSeed;
};

// The battle the passes run on and the drawing reads. A process starts with it empty.
extern TBattleState LiveBattle;

// Its parts by their own names, as the passes and the drawing use them.
inline constexpr auto &Enemies = LiveBattle.Enemies;
inline constexpr auto &Interceptors = LiveBattle.Interceptors;
inline constexpr int32_t &SingleCount = LiveBattle.SingleCount;
inline constexpr int32_t &CarrierCount = LiveBattle.CarrierCount;
inline constexpr int32_t &Level = LiveBattle.Level;
inline constexpr int32_t &FieldLeft = LiveBattle.FieldLeft, &FieldTop = LiveBattle.FieldTop,
                         &FieldWidth = LiveBattle.FieldWidth,
                         &FieldHeight = LiveBattle.FieldHeight,
                         &FieldRight = LiveBattle.FieldRight,
                         &FieldBottom = LiveBattle.FieldBottom;
inline constexpr int32_t &BaseLX = LiveBattle.BaseLX, &BaseCX = LiveBattle.BaseCX,
                         &BaseRX = LiveBattle.BaseRX;

// The battle's generator: seed <- seed * 22695477 + 1 (mod 2^32); a draw is bits 16..30.
// Inline: the passes draw from it for every free slot every tick.
inline void SeedRandom(uint32_t Seed) { LiveBattle.RandomSeed = Seed; }
inline int32_t NextRandom() {
  uint32_t &Seed = LiveBattle.RandomSeed;
  Seed = Seed * 22695477u + 1u;
  return static_cast<int32_t>((Seed >> 16) & 0x7FFF);
}
