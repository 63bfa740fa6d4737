#pragma once
// Layout and caption rules the pages share: inputs placed after their labels' text, value labels
// grown to their box's edge, captions set on controls of any kind, number lists.
#include <initializer_list>

class AnsiCodec;
class QCheckBox;
class QComboBox;
class QLabel;
class QString;
class QWidget;
struct CaptionRow;

// Left edge of the input after a label: 7 px per byte of the caption (a Chinese character counts
// two) + 6, but never left of where the label's text really ends, so a wide font does not put the
// input over the label.
int InputLeftAfterLabel(const QWidget *label, const AnsiCodec &codec);
// The same after a check box, whose caption starts after its indicator (20 rather than 6).
int InputLeftAfterCheckBox(const QCheckBox *box, const AnsiCodec &codec);
// Every label inside `page` that has a buddy moves its buddy to InputLeftAfterLabel.
void PlaceInputsAfterLabels(QWidget *page, const AnsiCodec &codec);
// Labels that later show values grow to their box's right edge, so a value written into them is
// not cut off at the width of the caption alone.
void GrowToBoxEdge(std::initializer_list<QLabel *> displays);

// Sets the caption of a label (then sized to it), button, group box, or page of a page control.
void CaptionSet(QWidget *w, const QString &text);
// The rows' captions on the controls of those names inside `page`.
void CaptionsApplyTo(QWidget *page, const CaptionRow *rows, int count, bool chinese);

// The numbers from..to as a list's items, one of them selected.
void PageNumberList(QComboBox *list, int from, int to, int selectedIndex);
