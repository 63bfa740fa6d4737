#pragma once
// The control factories, for the window's own builder files (pages/FormBuild.h).
#include "FormBuild.h"
