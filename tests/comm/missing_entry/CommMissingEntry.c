/* A serial library that lacks CommRecForceExit. Binding it must fail, and no entry may be
   called: each one aborts the process. */
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>

bool OpenAndSetComm(uint8_t a, uint32_t b, uint8_t c, uint8_t d, uint8_t e, int32_t f) {
  (void)a;
  (void)b;
  (void)c;
  (void)d;
  (void)e;
  (void)f;
  abort();
}
bool CloseComm(void) {
  abort();
}
int32_t CommInputByte(uint8_t *p, int32_t w) {
  (void)p;
  (void)w;
  abort();
}
int32_t CommOutputByte(const uint8_t *p, int32_t n) {
  (void)p;
  (void)n;
  abort();
}
uint32_t GetAppVersion(void) {
  abort();
}
