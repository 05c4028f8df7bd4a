#include "tolvan/engine_client/other_search_options.h"

#include "corvash/corvash.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/profile_values.h"

namespace tolvan {

void InitOtherSearchOptions(OtherSearchOptions& options) {
  const int32_t hitListSize = options.sequentialHitListSize;  // set by the load only
  options = OtherSearchOptions{};
  options.sequentialHitListSize = hitListSize;
}

void LoadOtherSearchOptions(OtherSearchOptions& o, const platform::Profile& p) {
  const char* s = kOtherSearchesSection;
  o.casText = p.GetString(s, "CAS", "");
  if (!o.casText.empty() && corvash::TextToCas(o.casText) < 0) o.casText.clear();
  o.mw = ReadProfileIntChecked(p, s, "MW", 1, 1, 2000, 1);
  o.idText = p.GetString(s, "ID", "");
  o.registryText = p.GetString(s, "EPA", "");
  o.formulaText = p.GetString(s, "Formula", "");
  o.sequentialHitListSize = ReadProfileIntChecked(p, s, "Seq Hitlist size", 100, 1, 1000, 100);
}

bool SaveOtherSearchOptions(const OtherSearchOptions& o, platform::Profile& p) {
  const char* s = kOtherSearchesSection;
  bool ok = true;
  ok &= p.WriteString(s, "CAS", o.casText);
  ok &= p.WriteInt(s, "MW", o.mw);
  ok &= p.WriteString(s, "ID", o.idText);
  ok &= p.WriteString(s, "EPA", o.registryText);
  ok &= p.WriteString(s, "Formula", o.formulaText);
  ok &= p.WriteInt(s, "Seq Hitlist size", o.sequentialHitListSize);
  return ok;
}

void LoadPeptideSearchOptions(PeptideSearchOptions& o, const platform::Profile& p) {
  const char* s = kPeptideSearchSection;
  o.commentFields = ToLineBreaks(p.GetString(s, "Comment Fields", ""), "\t");
  o.showFieldsOnPlot = ReadProfileFlag(p, s, "Show Fields On Plot", true);
  o.showTfQuery = ReadProfileFlag(p, s, "TF qry", false);
  o.showMatchedPeakCount = ReadProfileFlag(p, s, "NumMP", false);
  o.showReverseImpure = ReadProfileFlag(p, s, "RevImp", false);
}

bool SavePeptideSearchOptions(const PeptideSearchOptions& o, platform::Profile& p) {
  const char* s = kPeptideSearchSection;
  bool ok = true;
  ok &= p.WriteString(s, "Comment Fields", LineBreaksTo(o.commentFields, "\t"));
  ok &= WriteProfileFlag(p, s, "Show Fields On Plot", o.showFieldsOnPlot);
  ok &= WriteProfileFlag(p, s, "TF qry", o.showTfQuery);
  ok &= WriteProfileFlag(p, s, "NumMP", o.showMatchedPeakCount);
  ok &= WriteProfileFlag(p, s, "RevImp", o.showReverseImpure);
  return ok;
}

}  // namespace tolvan
