#pragma once
// Which derivatized forms the library search window shows as precursors (profile section
// "Show Derivative").

#include <cstdint>

#include "platform/profile.h"

namespace tolvan {

inline constexpr const char* kShowDerivativeSection = "Show Derivative";

struct DerivativeOptions {
  int32_t silylation = 0;         // on/off
  int32_t acylation = 0;
  int32_t oximation = 0;
  int32_t otherMonodentate = 0;
  int32_t bidentate = 0;
  int32_t silylationVariant = 0;  // 0 TMS, 1 TBDMS
  int32_t acylationVariant = 0;   // 0 TFA, 1 PFP, 2 HFB, 3 acetate, 4 benzoate, 5 PFB
  int32_t oximationVariant = 0;   // 0 MOX, 1 EtOX, 2 BenzOX
  int32_t monodentateVariant = 0; // 0 dansyl, 1 pyrrolidide, 2 piperidide
  int32_t bidentateVariant = 0;   // 0 MeBoronate, 1 EtBoronate, 2 BuBoronate, 3 DMOX, 4 acetonide, 5 benzylidene

  bool operator==(const DerivativeOptions&) const = default;
};

void LoadDerivativeOptions(DerivativeOptions& options, const platform::Profile& profile);
bool SaveDerivativeOptions(const DerivativeOptions& options, platform::Profile& profile);

// The flag bits of the selected variant of every derivatization that is on.
int32_t GetDerivativeFlagMask(const DerivativeOptions& options);

}  // namespace tolvan
