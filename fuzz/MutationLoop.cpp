// A small stand-in for libFuzzer where clang is not installed: it takes the same
// command line (corpus folders, -max_total_time=S, -seed=N, -runs=N), mutates the
// corpus at random and feeds each input to LLVMFuzzerTestOneInput. It has no
// coverage feedback, so it finds less; built with the sanitizers it still catches
// crashes and undefined behaviour. The input being run is kept in
// fuzz-current-input, so a crash leaves its cause behind.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Tokens that reach the interesting paths sooner than random bytes would.
const char* const kTokens[] = {
    "\n", " ", "\"", "#", "1e30", "inf", "nan", "-0", "3e9", "0x10", "2147483647", "-2147483648", "0.5", "-1",
    "frames ", "wait ", "wait-until ", " timeout ", "set-store int ", "set-store text ", "set ", "call ",
    "expect ", " == ", "press ", "scene ", "advance-clock ", "clock ", "axis ", "key back", "aim ", "fire",
    "zoom", "reload", "zoom-step ", "dump", "Coins", "Unlocked", "LastReward", "Time.timeScale",
    "Global_Scripts.CurrLevelIndex", "Game_Play", "MainMenu", "--level", "--seed", "--frame-time", "=",
    "[sound]", "[display]", "[keys]", "master = ", "width = ", "reload = ", "true", "false",
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void mutate(std::string& s, const std::vector<std::string>& corpus, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // a random byte
        s.insert(s.begin() + static_cast<long>(pick(s.size() + 1)), static_cast<char>(rng()));
        break;
      case 2:  // drop a stretch
        if (!s.empty()) {
          const size_t at = pick(s.size());
          s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
        }
        break;
      case 3:  // repeat a stretch
        if (!s.empty()) {
          const size_t at = pick(s.size());
          const std::string part = s.substr(at, 1 + pick(32));
          s.insert(pick(s.size() + 1), part);
        }
        break;
      case 4:  // a token
        s.insert(pick(s.size() + 1), kTokens[pick(std::size(kTokens))]);
        break;
      case 5:  // a line of another input
        if (!corpus.empty()) {
          const std::string& other = corpus[pick(corpus.size())];
          const size_t from = other.empty() ? 0 : pick(other.size());
          const size_t end = other.find('\n', from);
          s.insert(pick(s.size() + 1), other.substr(from, end == std::string::npos ? end : end - from + 1));
        }
        break;
      default:  // replace a number-looking stretch with a token
        if (!s.empty()) {
          const size_t at = pick(s.size());
          s.replace(at, std::min<size_t>(s.size() - at, 1 + pick(8)), kTokens[4 + pick(8)]);
        }
        break;
    }
  }
  if (s.size() > 4096) s.resize(4096);
}

}  // namespace

int main(int argc, char** argv) {
  double max_seconds = 60;
  long long runs = -1;
  std::uint64_t seed = 1;
  std::vector<std::string> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("-max_total_time=", 0) == 0) {
      max_seconds = std::atof(a.c_str() + 16);
    } else if (a.rfind("-runs=", 0) == 0) {
      runs = std::atoll(a.c_str() + 6);
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    } else if (a.rfind("-", 0) == 0) {
      continue;  // a libFuzzer option this loop does not have
    } else if (fs::is_directory(a)) {
      for (const auto& e : fs::directory_iterator(a))
        if (e.is_regular_file()) corpus.push_back(read_file(e.path()));
    } else if (fs::is_regular_file(a)) {
      corpus.push_back(read_file(a));
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  std::mt19937_64 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  long long done = 0;
  for (const std::string& input : corpus) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++done;
  }
  while (runs < 0 || done < runs) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= max_seconds) break;
    std::string input = corpus[static_cast<size_t>(rng() % corpus.size())];
    mutate(input, corpus, rng);
    {
      std::ofstream keep("fuzz-current-input", std::ios::binary | std::ios::trunc);
      keep << input;
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++done;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "mutation loop: %lld inputs in %.0f s, no crash\n", done, elapsed);
  std::remove("fuzz-current-input");
  return 0;
}
