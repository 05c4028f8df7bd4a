/*
 * Turns an engine spectrum record into MSP or JCAMP-DX text and appends text to files. View first
 * converts the record's fixed fields, string list, peaks and packed numbers into a RecordView of
 * strings. RecordToMsp and RecordToJcamp both write from that view, taking a few plain numbers
 * straight from the record. Where the string list already holds a tagged field for a value, the
 * record's own number for it is not written as well.
 */
#include "common/formats/spectrum_writers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/formats/header_fields.h"
#include "common/packed_mass.h"
#include "common/formats/mass_text.h"
#include "common/formats/record_conversion.h"

namespace formats {
namespace {

constexpr const char* kEol = "\r\n";

// The text with each line break turned into a blank.
std::string WithoutLineBreaks(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// A fixed text field of the record, without line breaks.
std::string FieldText(const char* field, size_t size) {
  // The search is bounded by the field's size, since a text that fills the field has no
  // terminating zero.
  const char* end = static_cast<const char*>(std::memchr(field, '\0', size));
  return WithoutLineBreaks(std::string(field, end ? end : field + size));
}

// The whole text must be one number that is not negative: "12.5" passes, while "Tr", "12a", "-3"
// and an empty text do not.
bool IsNumber(const std::string& t) {
  double v;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() && v >= 0;
}

// What both writers print. Optional texts are empty when the record has no value for them, and the
// writers test for that to leave the line out.
struct RecordView {
  std::string name, formula, text;
  bool textIsContributor = false;
  std::vector<std::pair<int, std::string>> fields;  // "$:NN" items
  std::vector<std::string> synonyms;
  struct Peak {
    std::string mz, abundance, annotation;
  };
  std::vector<Peak> peaks;
  // Stays true even when every annotation line was left out for its m/z, so the integer peaks are
  // then not used in their place.
  bool hasAnnotations = false;
  std::string precursor, exactMass;
  std::string riText;
};

// The precursor field counts as unset for 0, 0x3C000000..0x3FFFFFFF and 75..99.
bool PrecursorIsSet(uint32_t p) {
  return !(p == 0 || (p >= 0x3C000000u && p <= 0x3FFFFFFFu) || (p >= 75 && p <= 99));
}

RecordView View(const EngineSpectrumRecord& r) {
  RecordView v;
  v.name = FieldText(r.name, sizeof r.name);
  v.formula = FieldText(r.formula, sizeof r.formula);
  v.text = FieldText(r.text, sizeof r.text);
  v.textIsContributor = r.textIsContributor != 0;
  for (auto& s : RecordStrings(r)) {
    s = WithoutLineBreaks(std::move(s));
    // A tagged string such as "$:03abc" becomes field 3 with the value "abc". A string that starts
    // with "$:" but lacks two digits or a value is neither field nor synonym and is dropped.
    if (s.size() > 4 && s[0] == '$' && s[1] == ':' && s[2] >= '0' && s[2] <= '9' && s[3] >= '0' && s[3] <= '9')
      v.fields.emplace_back((s[2] - '0') * 10 + (s[3] - '0'), s.substr(4));
    else if (!s.empty() && !(s.size() >= 2 && s[0] == '$' && s[1] == ':'))
      v.synonyms.push_back(std::move(s));
  }
  const auto lines = RecordAnnotationLines(r);
  if (!lines.empty()) {
    v.hasAnnotations = true;
    for (const auto& line : lines) {
      const size_t t1 = line.find('\t');
      if (t1 == std::string::npos) {  // a line without a TAB voids the annotations
        v.peaks.clear();
        v.hasAnnotations = false;
        break;
      }
      const size_t t2 = line.find('\t', t1 + 1);
      RecordView::Peak p;
      p.mz = std::string(Trim(line.substr(0, t1)));
      // Without a second TAB the rest of the line is the abundance and the annotation stays empty.
      p.abundance = std::string(Trim(t2 == std::string::npos ? line.substr(t1 + 1) : line.substr(t1 + 1, t2 - t1 - 1)));
      if (t2 != std::string::npos) p.annotation = WithoutLineBreaks(line.substr(t2 + 1));
      // Only numbers go into the peak list: a line whose m/z is not one is left out, an
      // abundance text such as "Tr" (a trace) is written as 0.
      if (!IsNumber(p.mz)) continue;
      if (!IsNumber(p.abundance)) p.abundance = "0";
      v.peaks.push_back(std::move(p));
    }
  }
  // Reached with no annotation lines, or after a line without a TAB cleared what had been
  // gathered.
  if (!v.hasAnnotations) {
    const int32_t count = r.peakCount;  // a packed field: read by value
    // The clamp keeps a negative or too large count from driving the loop outside
    // 0..kEngineMaxPeaks.
    const int n = std::clamp(count, 0, kEngineMaxPeaks);
    for (int i = 0; i < n; ++i)
      v.peaks.push_back({std::to_string(r.peakMz[i]), std::to_string(r.peakAbundance[i]), {}});
  }
  // PrecursorIsSet has already ruled out 0x3C000000 to 0x3FFFFFFF, so the packed text is used from
  // 0x40000000 up to 0xFFFFFFFE. Smaller values and 0xFFFFFFFF go through UnpackMass.
  if (PrecursorIsSet(r.precursorMz))
    v.precursor = r.precursorMz >= 0x3C000000u && r.precursorMz != 0xFFFFFFFFu ? PackedMassText(r.precursorMz)
                                                                              : FixedText(UnpackMass(r.precursorMz), 2);
  if (PackedHoldsMass(r.exactMass)) v.exactMass = PackedMassText(r.exactMass);
  // The count sits in the upper four bits and can reach 15, hence the cap before the arrays are
  // indexed.
  const int ri = std::min(static_cast<int>(r.riCountByte >> 4), kEngineMaxRiValues);
  for (int i = 0; i < ri; ++i) {
    const uint32_t w = r.riValues[i];
    const char col = static_cast<char>(r.riColumns[i]);
    const char* key = col == 'M' ? "SemiStdNP=" : col == 'N' ? "StdNP=" : col == 'P' ? "StdPolar=" : "";
    if (!v.riText.empty()) v.riText += ' ';
    // Each word holds three numbers: the low 14 bits, the next 8 and the top 10. 12666032 is 1200
    // + 5 * 16384 + 3 * 4194304 and prints as "1200/5/3", with "SemiStdNP=" in front for column
    // 'M'. Other columns than M, N and P get no key.
    v.riText += key + std::to_string(w & 0x3FFF) + "/" + std::to_string((w >> 14) & 0xFF) + "/" + std::to_string(w >> 22);
  }
  return v;
}

// Lets the writers prefer a value's tagged text over the record's number, so that it is not
// written twice.
bool HasField(const RecordView& v, int field) {
  for (const auto& f : v.fields)
    if (f.first == field) return true;
  return false;
}

// Inner double quotes become single ones, so the closing quote remains the only one after the
// opening: a"b gives "a'b".
std::string QuoteAnnotation(const std::string& a) {
  std::string out = "\"";
  for (char c : a) out += c == '"' ? '\'' : c;
  return out + "\"";
}

// "Precursor_type" -> "PRECURSOR TYPE" for a JCAMP-DX label.
std::string JcampLabel(const char* mspKey) {
  std::string out;
  // The cast matters because toupper is undefined for negative char values.
  for (const char* p = mspKey; *p; ++p) out += *p == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return out;
}

}  // namespace

// Writes the header lines first, then the peak count, the peaks and a closing blank line.
std::string RecordToMsp(const EngineSpectrumRecord& r) {
  const RecordView v = View(r);
  std::string out;
  auto line = [&](const std::string& key, const std::string& value) { out += key + ": " + value + kEol; };
  line("Name", v.name);
  for (const auto& s : v.synonyms) line("Synon", s);
  for (const auto& [field, value] : v.fields) {
    if (const char* key = MspKeyOfField(field)) line(key, value);
    else {
      // A field number without an MSP key goes out as a synonym with its tag restored, so 7 gives
      // "$:07" before the value. Two digits are enough, as View makes numbers from 0 to 99.
      char tag[8];
      std::snprintf(tag, sizeof tag, "$:%02d", field);
      line("Synon", tag + value);
    }
  }
  if (!v.formula.empty()) line("Formula", v.formula);
  if (r.nominalMW > 0) line("MW", std::to_string(r.nominalMW));
  if (!v.exactMass.empty()) line("ExactMass", v.exactMass);
  if (r.casNumber > 0) line("CAS#", FormatCasNumber(r.casNumber));
  if (r.registryNumber > 0) line("KESP#", std::to_string(r.registryNumber));
  if (!v.precursor.empty() && !HasField(v, kFieldPrecursorMz)) line("PrecursorMZ", v.precursor);
  if (r.ionMode == 'N' && !HasField(v, kFieldIonMode)) line("Ion_mode", "N");
  // The usual charge, -1 for ion mode 'N' and 1 otherwise, is left out, as is 0. A charge of 2 is
  // written unless a charge or precursor type field is present.
  if (r.charge != (r.ionMode == 'N' ? -1 : 1) && r.charge != 0 && !HasField(v, kFieldCharge) &&
      !HasField(v, kFieldPrecursorType))
    line("Charge", std::to_string(r.charge));
  if (!v.riText.empty() && !HasField(v, kFieldRetentionIndex)) line("Retention_index", v.riText);
  if (!v.text.empty()) line(v.textIsContributor ? "Contributor" : "Comments", v.text);
  // Counted from the view, after unusable lines were left out, so the number agrees with the peak
  // lines that follow.
  line("Num Peaks", std::to_string(v.peaks.size()));
  for (const auto& p : v.peaks) {
    out += p.mz + " " + p.abundance;
    if (!p.annotation.empty()) out += " " + QuoteAnnotation(p.annotation);
    out += kEol;
  }
  out += kEol;
  return out;
}

// Puts out the same view as labelled records. Labels beginning with '$' are the user-defined ones
// of JCAMP-DX, used here for values without a standard label.
std::string RecordToJcamp(const EngineSpectrumRecord& r) {
  const RecordView v = View(r);
  std::string out;
  auto label = [&](const std::string& key, const std::string& value) { out += "##" + key + "=" + value + kEol; };
  label("TITLE", v.name);
  label("JCAMP-DX", "4.24");
  label("DATA TYPE", "MASS SPECTRUM");
  label("DATA CLASS", "PEAK TABLE");
  // A contributor text goes here; other text goes to "$COMMENTS" further down, so the text appears
  // in one place.
  label("ORIGIN", v.textIsContributor ? v.text : "");
  label("OWNER", "");
  if (!v.synonyms.empty()) {
    out += "##NAMES=";
    for (size_t i = 0; i < v.synonyms.size(); ++i) {
      // A continuation line must not look like a label.
      std::string s = v.synonyms[i].rfind("##", 0) == 0 ? " " + v.synonyms[i] : v.synonyms[i];
      // The first synonym follows "##NAMES=" directly and each later one starts its own line.
      out += (i ? std::string(kEol) : "") + s;
    }
    out += kEol;
  }
  if (!v.formula.empty()) label("MOLFORM", v.formula);
  if (r.casNumber > 0) label("CAS REGISTRY NO", FormatCasNumber(r.casNumber));
  if (r.nominalMW > 0) label("MW", std::to_string(r.nominalMW));
  if (!v.exactMass.empty()) label("$EXACT MASS", v.exactMass);
  if (r.registryNumber > 0) label("$KESP NO", std::to_string(r.registryNumber));
  for (const auto& [field, value] : v.fields) {
    if (const char* key = MspKeyOfField(field)) label("$" + JcampLabel(key), value);
    else {
      char key2[16];
      std::snprintf(key2, sizeof key2, "$FIELD %02d", field);
      label(key2, value);
    }
  }
  if (!v.precursor.empty() && !HasField(v, kFieldPrecursorMz)) label("$PRECURSOR M/Z", v.precursor);
  if (r.ionMode == 'N' && !HasField(v, kFieldIonMode)) label("$ION MODE", "N");
  if (r.charge != (r.ionMode == 'N' ? -1 : 1) && r.charge != 0 && !HasField(v, kFieldCharge) &&
      !HasField(v, kFieldPrecursorType))
    label("$CHARGE", std::to_string(r.charge));
  if (!v.riText.empty() && !HasField(v, kFieldRetentionIndex)) label("$RETENTION INDEX", v.riText);
  if (!v.text.empty() && !v.textIsContributor) label("$COMMENTS", v.text);
  label("XUNITS", "M/Z");
  label("YUNITS", "RELATIVE ABUNDANCE");
  label("XFACTOR", "1");
  label("YFACTOR", "1");
  label("NPOINTS", std::to_string(v.peaks.size()));
  label("PEAK TABLE", "(XY..XY)");
  bool anyText = false;
  for (const auto& p : v.peaks) {
    out += p.mz + "," + p.abundance + kEol;
    anyText = anyText || !p.annotation.empty();
  }
  // The peak table has no room for annotations, so annotated peaks are repeated here with their
  // text.
  if (anyText) {
    label("PEAK ASSIGNMENTS", "(XYA)");
    for (const auto& p : v.peaks) {
      if (p.annotation.empty()) continue;
      std::string a = p.annotation;
      // Angle brackets delimit the assignment text, so those inside it become square ones: "<M+H>"
      // is written as "<[M+H]>".
      for (char& c : a)
        if (c == '<' || c == '>') c = c == '<' ? '[' : ']';
      out += "(" + p.mz + "," + p.abundance + ",<" + a + ">)" + kEol;
    }
  }
  label("END", "");
  return out;
}

// Adds to the end of the file, creating it when absent. A failed write may leave part of the bytes
// behind, as nothing is rolled back.
bool AppendToFile(const std::filesystem::path& file, const std::string& bytes, std::string* error) {
  std::FILE* f = std::fopen(file.c_str(), "abe");
  if (f == nullptr) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the file no earlier than the close, so its result counts too. The
  // file is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  if (!(ok && closed) && error) *error = std::strerror(errno);
  return ok && closed;
}

}  // namespace formats
