#pragma once
// Caption tables of the main window: each row names a control (its objectName) and gives its
// Chinese and English text. Texts are UTF-8.

struct CaptionRow {
  const char *control;
  const char *zh;
  const char *en;
};

struct CaptionTable {
  const char *title; // what the table covers
  const CaptionRow *rows;
  int count;
};

// Tab captions, then the controls of each page.
extern const CaptionTable kCaptionTables[];
extern const int kCaptionTableCount;

// Battery types, in list order.
extern const CaptionRow kBatTypeNames[3];
