// A history configuration of one app "A" with one unsigned 2-byte item "V", for read tests.
#pragma once

#include "HDConfig.h"

inline HDConfig hdOneItemConfig() {
  HDConfig cfg;
  HDItemInfo v;
  v.name = "V";
  v.type = kHDTypeUint16;
  v.byteCount = 2;
  v.scale = 1;
  cfg.items = {v};
  HDAppInfo a;
  a.name = "A";
  a.firstItem = 0;
  a.lastItem = 0;
  a.totalBytes = 2;
  cfg.apps = {a};
  cfg.escapes.resize(1);
  return cfg;
}
