#pragma once
// Internal to the navigation module.
#include <DetourNavMesh.h>

#include <string>

namespace tl::nav_detail {

// Detour trusts tile data completely; data from outside (a cache file) is checked here first,
// down to every index and to the geometry Detour's walks rely on. Says why when it fails.
bool check_tile(const unsigned char* data, int size, const dtNavMeshParams& params, std::string& why);

}  // namespace tl::nav_detail
