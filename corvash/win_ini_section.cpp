/*
 * Maps kind 1 or 2 to its own section name, others to TOLVAN.
 */
#include "corvash/corvash_links.h"

const char16_t* GetWinINISection(int32_t kind) {
  switch (kind) {
    case 1: return u"RADAZOVAVU";
    case 2: return u"REDEDA";
    default: return u"TOLVAN";
  }
}
