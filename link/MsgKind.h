#pragma once
// Colour of a line on the status line or in a message pane. Most operations mark a failure
// red and a success green; sent frames are logged blue and received ones green; the parameter
// page's whole reads and writes colour by table (protection red, alarm orange) and their
// failures black.
enum class MsgKind : int { Red = 0, Green = 1, Blue = 2, Orange = 3, Black = 4 };
