/*
 * Loads and saves the derivatization switches with their chosen variants, and turns them into one
 * flag mask. Each derivatization has a switch, a variant number and a bit table, and VariantBit
 * joins the three.
 */
#include "tolvan/engine_client/derivative_options.h"

#include <span>

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;


// In these tables the position is the variant number, so silylationVariant 1 gives 0x10000. The
// values are not in ascending order and must not be sorted.
constexpr int32_t kSilylationBits[] = {0x40000, 0x10000};
constexpr int32_t kAcylationBits[] = {0x20000, 0x2000, 0x200, 0x100000, 0x200000, 0x1000};
constexpr int32_t kOximationBits[] = {0x800, 0x100, 0x4};
constexpr int32_t kMonodentateBits[] = {0x10, 0x8000, 0x4000};
constexpr int32_t kBidentateBits[] = {0x400, 0x80, 0x8, 0x40, 0x1, 0x2};

int32_t VariantBit(int32_t on, int32_t variant, std::span<const int32_t> bits) {
  // Any nonzero switch counts as on. The range check covers records that were not filled by
  // LoadDerivativeOptions; a variant outside the table adds no bit.
  if (on == 0 || variant < 0 || variant >= static_cast<int32_t>(bits.size())) return 0;
  return bits[static_cast<size_t>(variant)];
}

// The switches are read as flags and written as they are held; no stream form.
constexpr auto kDerivativeFields = [] {
  using O = DerivativeOptions;
  // Each variant's upper limit is the last index of its bit table, so a longer table needs a wider
  // range here. The key strings must keep their spelling, or saved settings would no longer be
  // found.
  return Fields<O>(
      IntFlagField(&O::silylation, "Silylation", false),
      IntFlagField(&O::acylation, "Acylation", false),
      IntFlagField(&O::oximation, "Oximation", false),
      IntFlagField(&O::otherMonodentate, "Mondendate", false),
      IntFlagField(&O::bidentate, "Bidentate", false),
      IntField(&O::silylationVariant, "Silylation Selected", 0).Range(0, 1, 0),
      IntField(&O::acylationVariant, "Acylation Selected", 0).Range(0, 5, 0),
      IntField(&O::oximationVariant, "Oximation Selected", 0).Range(0, 2, 0),
      IntField(&O::monodentateVariant, "Mondendate Selected", 0).Range(0, 2, 0),
      IntField(&O::bidentateVariant, "Bidentate Selected", 0).Range(0, 5, 0));
}();
static_assert(IsWellFormed(kDerivativeFields));

}  // namespace

void LoadDerivativeOptions(DerivativeOptions& o, const platform::Profile& p) {
  LoadFields(kDerivativeFields, o, p, kShowDerivativeSection);
}

bool SaveDerivativeOptions(const DerivativeOptions& o, platform::Profile& p) {
  return SaveFields(kDerivativeFields, o, p, kShowDerivativeSection);
}

int32_t GetDerivativeFlagMask(const DerivativeOptions& o) {
  // No bit occurs in two tables, so each derivatization that is on stays distinguishable.
  // Acylation variant 2 (0x200) with oximation variant 0 (0x800) gives 0xA00.
  return VariantBit(o.silylation, o.silylationVariant, kSilylationBits) |
         VariantBit(o.acylation, o.acylationVariant, kAcylationBits) |
         VariantBit(o.oximation, o.oximationVariant, kOximationBits) |
         VariantBit(o.otherMonodentate, o.monodentateVariant, kMonodentateBits) |
         VariantBit(o.bidentate, o.bidentateVariant, kBidentateBits);
}

}  // namespace tolvan
