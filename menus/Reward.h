#pragma once
// One day of the daily-reward series: the coins it grants.
struct Reward {
  int reward = 0;
};
