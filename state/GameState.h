#pragma once
// Everything of the game that lives for a whole run rather than for one scene: what one
// scene hands to the next (the level, the rifle, the environment), the play-state flags,
// and the `instance` each controller registers so others can reach it.
//
// There is one of these per run: begin_run() makes a fresh one, so a program that starts
// several runs in one process (the bot, tests) gets each at its launch values, as a new
// launch would. The classes that own these fields by name keep them as static references
// into it (`DamageManager::KilledAnimal`), so code, scripts and reflection read and write
// them by their names as before.
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

class AS_Bullet;
class bulletDetector;
class CutScenes;
class DailyRewards;
class FPSController;
class GamePlay_GUI_Handler;
class Gun;
class Guns_Selection;
class HarborAdsManager;
class LevelsHandler;
class MM_Script;
class MissionHandler;
class MissionSelection;
class Timer;

struct GameState {
  // Global_Scripts: the level being played and the flags that gate the level timer.
  int CurrLevelIndex = 0;  // begin_run puts it on the last level
  bool timeOver = false;
  bool GameStarted = false;

  // Flags kept on the class that owns the behaviour.
  bool Snow = false;             // Game_Handler
  int checkGunIndex = 0;         // Guns_Selection
  bool ActiveMission = false;    // MissionSelection
  bool isInfrared = false;       // LevelsHandler
  bool camDetachChk = false;     // Gun
  bool Bullet_hitted = false;    // bulletRayHit
  int KilledAnimal = 0;          // DamageManager
  bool issound = false;          // SettingPanel
  bool followChk = false;        // follow
  bool fps_shown = false;        // fpsDisplay

  // Registered instances; each compares equal to empty once its object is gone.
  tl::Ref<HarborAdsManager> HarborAdsManager_Instance;
  tl::Ref<GamePlay_GUI_Handler> GamePlay_GUI_Handler_instance;
  tl::Ref<LevelsHandler> LevelsHandler_instance;
  tl::Ref<Timer> Timer_timemanager;
  tl::Ref<CutScenes> CutScenes_instance;
  tl::Ref<MissionHandler> MissionHandler_instance;
  tl::Ref<bulletDetector> bulletDetector_instance;
  tl::Ref<AS_Bullet> AS_Bullet_instance;
  tl::Ref<FPSController> FPSController_instance;
  tl::Ref<Gun> Gun_instance;
  tl::Ref<MissionSelection> MissionSelection_instance;
  tl::Ref<MM_Script> MM_Script_instance;
  tl::Ref<Guns_Selection> Guns_Selection_instance;
  tl::Ref<DailyRewards> DailyRewards_instance;
  tl::Ref<tl::Behaviour> level_listener;  // the HUD, as the level logic's LevelListener
  tl::Ref<tl::Behaviour> shooting_listener;  // the HUD, as the shooting logic's ShootingListener

  // A fresh state for a new run (the application calls it before the first scene).
  static void begin_run();
};

// The current run's state.
extern GameState game_run;
