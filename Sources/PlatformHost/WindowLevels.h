#pragma once

// The window server's levels: a window stands in front of every window of a lower level, and among its own level by
// the order the windows came forward.
namespace PlatformHost::WindowLevel {

// Our windows' levels, as the window server numbers them.
constexpr int normal = 0;
constexpr int floating = 3;
constexpr int popUpMenu = 101;
// Tool tips.
constexpr int helpTag = 200;

// What the host shows itself. The system keeps these numbers to itself; only their order counts: Mission Control
// covers the menu bar and our normal and floating windows, the Dock stands on Mission Control, our panels and pop-up
// menus on all of them, and the host's control strip, a person's controls over the simulation, on everything.
constexpr int menuBar = 18;
constexpr int missionControl = 19;
constexpr int dock = 20;
constexpr int hostControls = 1000;

} // namespace PlatformHost::WindowLevel
