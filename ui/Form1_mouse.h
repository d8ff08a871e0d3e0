#pragma once
// Form1's mouse: everything the user does to the borderless window itself.
// A press pauses the game, opens the menu or drags the window, and resumes;
// it needs the window, its timer and its menu form, none of the game's state.
#include "core/forms.h"
#include "core/timer.h"

class frmMenu;

// A press on the form or on its message label.
void Form1_MouseDown(core::Window& form, core::Timer& timer, frmMenu& menu, int button);
// A double-click on either.
void Form1_DblClick();
