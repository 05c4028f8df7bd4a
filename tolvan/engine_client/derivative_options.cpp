#include "tolvan/engine_client/derivative_options.h"

#include <span>

#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace {

constexpr const char* kSection = kShowDerivativeSection;

constexpr int32_t kSilylationBits[] = {0x40000, 0x10000};
constexpr int32_t kAcylationBits[] = {0x20000, 0x2000, 0x200, 0x100000, 0x200000, 0x1000};
constexpr int32_t kOximationBits[] = {0x800, 0x100, 0x4};
constexpr int32_t kMonodentateBits[] = {0x10, 0x8000, 0x4000};
constexpr int32_t kBidentateBits[] = {0x400, 0x80, 0x8, 0x40, 0x1, 0x2};

int32_t VariantBit(int32_t on, int32_t variant, std::span<const int32_t> bits) {
  if (on == 0 || variant < 0 || variant >= static_cast<int32_t>(bits.size())) return 0;
  return bits[static_cast<size_t>(variant)];
}

int32_t Flag(const platform::Profile& p, std::string_view key) { return ReadProfileFlag(p, kSection, key, false) ? 1 : 0; }

}  // namespace

void LoadDerivativeOptions(DerivativeOptions& o, const platform::Profile& p) {
  o.silylation = Flag(p, "Silylation");
  o.acylation = Flag(p, "Acylation");
  o.oximation = Flag(p, "Oximation");
  o.otherMonodentate = Flag(p, "Mondendate");
  o.bidentate = Flag(p, "Bidentate");
  o.silylationVariant = ReadProfileIntChecked(p, kSection, "Silylation Selected", 0, 0, 1, 0);
  o.acylationVariant = ReadProfileIntChecked(p, kSection, "Acylation Selected", 0, 0, 5, 0);
  o.oximationVariant = ReadProfileIntChecked(p, kSection, "Oximation Selected", 0, 0, 2, 0);
  o.monodentateVariant = ReadProfileIntChecked(p, kSection, "Mondendate Selected", 0, 0, 2, 0);
  o.bidentateVariant = ReadProfileIntChecked(p, kSection, "Bidentate Selected", 0, 0, 5, 0);
}

bool SaveDerivativeOptions(const DerivativeOptions& o, platform::Profile& p) {
  bool ok = true;
  ok &= p.WriteInt(kSection, "Silylation", o.silylation);
  ok &= p.WriteInt(kSection, "Acylation", o.acylation);
  ok &= p.WriteInt(kSection, "Oximation", o.oximation);
  ok &= p.WriteInt(kSection, "Mondendate", o.otherMonodentate);
  ok &= p.WriteInt(kSection, "Bidentate", o.bidentate);
  ok &= p.WriteInt(kSection, "Silylation Selected", o.silylationVariant);
  ok &= p.WriteInt(kSection, "Acylation Selected", o.acylationVariant);
  ok &= p.WriteInt(kSection, "Oximation Selected", o.oximationVariant);
  ok &= p.WriteInt(kSection, "Mondendate Selected", o.monodentateVariant);
  ok &= p.WriteInt(kSection, "Bidentate Selected", o.bidentateVariant);
  return ok;
}

int32_t GetDerivativeFlagMask(const DerivativeOptions& o) {
  return VariantBit(o.silylation, o.silylationVariant, kSilylationBits) |
         VariantBit(o.acylation, o.acylationVariant, kAcylationBits) |
         VariantBit(o.oximation, o.oximationVariant, kOximationBits) |
         VariantBit(o.otherMonodentate, o.monodentateVariant, kMonodentateBits) |
         VariantBit(o.bidentate, o.bidentateVariant, kBidentateBits);
}

}  // namespace tolvan
