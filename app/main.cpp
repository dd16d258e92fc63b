#include <cstdio>

int main(int argc, char** argv) {
  std::puts("usage: timberline play|run SCRIPT|bot [options]");
  return argc > 1 ? 2 : 0;
}
