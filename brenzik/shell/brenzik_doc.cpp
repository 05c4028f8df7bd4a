/*
 * Keeps one compound with its spectrum and structure, fills them from files, the clipboard or a
 * transfer, and tells the registered views. Opening and pasting read into scratch records first,
 * so failed input changes no data; then slots_[3], compound and structure are filled, the path
 * state is set and kHintNewData goes out last. pathName_, savedPath_, proposedPath_ and
 * savedDigest_ together decide whether a save may go straight to the current path. The quality
 * rating works from slots_[0] instead and keeps its results for the dialog texts and peak lookup.
 * Settings are loaded in the constructor and written back in the destructor.
 */
#include "brenzik/shell/brenzik_doc.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "brenzik/document/record_conversion.h"
#include "brenzik/document/text_utilities.h"
#include "brenzik/input/clipboard_input.h"
#include "brenzik/input/msp_archive.h"
#include "brenzik/input/spectrum_input.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/structure_match.h"
#include "common/chem/element_tables.h"
#include "common/chem/exact_mass.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

// Peaks at or below this abundance take no part in the quality rating.
constexpr double kQualityAbundanceFloor = 50;
// Two m/z values closer than this are one peak.
constexpr double kSameMz = 0.00005;

std::string FormatInt(int32_t value) { return std::to_string(value); }

// Why nothing could be read from a file, for the message that says so.
std::string OpenFailureReason(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return "the file does not exist";
  // Tested before the open, because on Linux fopen can open a folder for reading and would report
  // no error.
  if (std::filesystem::is_directory(path, ec)) return "it is a folder";
  if (std::FILE* f = std::fopen(path.c_str(), "rbe")) {
    std::fclose(f);
  } else {
    return std::string("the file cannot be read (") + std::strerror(errno) + ")";
  }
  // On failure file_size gives the largest value of its type, not 0, so an unknown size falls
  // through to the extension test.
  if (std::filesystem::file_size(path, ec) == 0) return "the file is empty";
  std::string extension = path.extension().string();
  // tolower is undefined for negative char values, hence the step through unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".mol" || extension == ".sdf") return "it holds no MOL or SD record that can be read";
  return "it holds no spectrum that can be read as MSP, JCAMP-DX, \"Scan\" or card-image text";
}

}  // namespace

// The settings are loaded in the body, after the FragmentSession has been built on this document,
// so its constructor cannot rely on them.
BrenzikDoc::BrenzikDoc(std::filesystem::path iniPath, DocServices services)
    : iniPath_(std::move(iniPath)), services_(std::move(services)),
      fragments_(std::make_unique<FragmentSession>(*this, services_.dormik)) {
  const platform::Profile ini(iniPath_);
  values = LoadDocValues(ini);
  paneFonts = LoadPaneFonts(ini);
  ionisation.mode = values.ionisationMode;
}

// Options flipped by Toggle stay in memory until they are written here.
BrenzikDoc::~BrenzikDoc() {
  platform::Profile ini(iniPath_);
  SaveDocValues(ini, values);
  SavePaneFonts(ini, paneFonts);
}

// Adding a view twice keeps one entry, so it gets each update once. The list holds plain pointers
// that are not deleted here: a view must call RemoveView before it is destroyed.
void BrenzikDoc::AddView(DocView* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void BrenzikDoc::RemoveView(DocView* view) { std::erase(views_, view); }

// Calls every registered view but the sender; nullptr as sender reaches them all. Before
// kHintNewData, compound and structure must both be in their final state, because the ion type and
// a missing molecular weight are derived from them here.
void BrenzikDoc::UpdateAllViews(DocView* sender, int hint, const HintPayload& payload) {
  // A new compound brings its ion type ([M+Na]+ ...): caption, parent ion, Formula
  // Calculator and fragments all read the ionisation while they take the hint.
  if (hint == kHintNewData) {
    // Only a precursor ion takes the ion of its polarity: a record of positive electron
    // ionisation is no protonated molecule.
    ionisation.ParsePrecursorType(compound.precursorType, compound.precursorMz > 0 ? compound.ionMode : 0);
    // A compound that came without a molecular weight (an SD record without an MW field)
    // weighs what its structure weighs: parent ion, quality and isotopes need it.
    if (compound.molecularWeight == 0) compound.molecularWeight = static_cast<uint32_t>(StructureNominalMass(structure));
  }
  // A view may remove itself while it handles the update.
  const std::vector<DocView*> views = views_;
  // The loop runs over the copy but looks each view up in the live list, so one removed by an
  // earlier view's update is not called. A view added meanwhile waits for the next update.
  for (DocView* view : views)
    if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end())
      view->OnUpdate(sender, hint, payload);
}

void BrenzikDoc::Warn(const std::string& text) const {
  if (services_.warn) services_.warn(text);
}

void BrenzikDoc::Beep() const {
  if (services_.beep && values.options.errorSound) services_.beep();
}

// The hint goes out while slots_[3] and compound still hold the old data, the last chance for
// views to use it. A caller that needs the old header must copy it beforehand.
void BrenzikDoc::TakeRecord(const SpectrumTextRecord& record) {
  UpdateAllViews(nullptr, kHintReplacingSpectrum);
  ConvertTextRecordToDocSpectrum(record, tolerance.decimals, slots_[3], compound);
}

// Succeeds if the file gives peaks or a structure, or if a structure file beside it can be read.
// The side file is consulted only when the main file gave no structure, and it can carry the open
// even after a nonzero status, which still beeps.
bool BrenzikDoc::OnOpenDocument(const std::filesystem::path& path, std::string* whyNot) {
  auto record = std::make_unique<SpectrumTextRecord>();
  auto read = std::make_unique<StructureRecord>();
  const int status = ReadSpectrumOrStructureFile(record.get(), read.get(), path);
  const bool gotPeaks = status == 0 && record->peakCount > 0;
  const bool gotStructure = status == 0 && read->pointCount > 0;
  auto side = std::make_unique<StructureRecord>();
  std::memset(side.get(), 0, sizeof *side);
  const bool sideFile = !gotStructure && ReadStructureSideFile(path, side.get());
  if (status != 0) Beep();
  // Nothing is touched before the file has given something: a failed open leaves the
  // document as it was.
  if (!gotPeaks && !gotStructure && !sideFile) {
    if (whyNot) *whyNot = OpenFailureReason(path);
    return false;
  }
  // Copied before TakeRecord overwrites compound; CheckKeptStructure needs both headers.
  const CompoundHeader previous = compound;
  if (gotPeaks) {
    ionisation.savedMode = 0;
    TakeRecord(*record);
  }
  // A structure from the file itself wins over the side file. The last branch is reached only when
  // peaks were read without a structure, so the old structure is checked against the new compound.
  if (gotStructure)
    std::memcpy(&structure, read.get(), sizeof structure);
  else if (sideFile)
    std::memcpy(&structure, side.get(), sizeof structure);
  else
    CheckKeptStructure(previous);
  pathName_ = path;
  // With savedPath_ empty, SavesInPlace refuses while the opened file exists: reading a file does
  // not entitle the document to overwrite it.
  savedPath_.clear();
  proposedPath_ = false;
  title_ = path.filename().string();
  modified_ = false;
  // Done before the hint, so the views take the new data with the resolution already switched.
  if (gotPeaks) FollowIncomingResolution();
  UpdateAllViews(nullptr, kHintNewData);
  return true;
}

// An empty result means the structure fits both headers well enough to stay; otherwise its text
// becomes the reason in the notice.
void BrenzikDoc::CheckKeptStructure(const CompoundHeader& previous) {
  if (const std::optional<std::string> why = WhyStructureDoesNotFit(structure, previous, compound)) DropStructure(*why);
}

// Without a structure no notice is set. Zeroing the whole record also sets pointCount to 0, so a
// second call does nothing.
void BrenzikDoc::DropStructure(const std::string& why) {
  if (structure.pointCount <= 0) return;
  std::memset(&structure, 0, sizeof structure);
  notice_ = "The structure of the previous compound was dropped: " + why + ".";
}

// An all-zero record goes through the same conversion as one that was read, which empties
// slots_[3] and compound. The views hear only the kHintReplacingSpectrum sent by TakeRecord.
bool BrenzikDoc::OnNewDocument() {
  ionisation.modeChanged = false;
  ionisation.deprotonationChanged = false;
  ionisation.savedMode = 0;
  auto empty = std::make_unique<SpectrumTextRecord>();
  std::memset(empty.get(), 0, sizeof *empty);
  TakeRecord(*empty);
  pathName_.clear();
  savedPath_.clear();
  proposedPath_ = false;
  title_ = "Untitled";
  modified_ = false;
  return true;
}

bool BrenzikDoc::OnSaveDocument(const std::filesystem::path& path) {
  // An empty side path marks a path that cannot be saved to; SavesInPlace applies the same test.
  if (StructureSidePath(path).empty()) {
    Warn("Cannot save to " + path.string() + " file");
    return false;
  }
  auto record = std::make_unique<SpectrumTextRecord>();
  ConvertDocSpectrumToTextRecord(slots_[3], compound, *record);
  // A file without a spectrum would only stand for one: nothing is written.
  if (record->peakCount == 0) {
    Warn("Nothing to save");
    return false;
  }
  std::string error;
  // The path state and the digest change only after this succeeds, so a failed save leaves the
  // document tied to its former file.
  if (!SaveSpectrumArchive(path, *record, &structure, &error)) {
    Warn(error);
    return false;
  }
  pathName_ = path;
  savedPath_ = path;
  proposedPath_ = false;
  savedDigest_ = ContentDigest();
  title_ = path.filename().string();
  modified_ = false;
  return true;
}

// A path where no file exists may be written directly. An existing file qualifies only if this
// document saved it and its content has not changed since: after a save to a.msp the answer is
// true, and after a new peak it is false.
bool BrenzikDoc::SavesInPlace() const {
  if (pathName_.empty() || proposedPath_ || StructureSidePath(pathName_).empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(pathName_, ec)) return true;
  return pathName_ == savedPath_ && ContentDigest() == savedDigest_;
}

// Line breaks between the texts keep name "ab" with formula "c" apart from "a" with "bc".
// std::hash promises equal results only within one run of the program, so the digest must not be
// stored in a file.
size_t BrenzikDoc::ContentDigest() const {
  std::string bytes = compound.name + '\n' + compound.formula + '\n' + compound.comment + '\n' +
                      compound.contributor + '\n' + std::to_string(compound.casNumber) + ' ' +
                      std::to_string(compound.epaNumber) + ' ' + std::to_string(compound.molecularWeight) + '\n';
  for (const DocPeakSet* set : {&slots_[3].firstPeaks, &slots_[3].secondPeaks})
    for (const DocPeak& p : set->peaks) bytes += std::to_string(p.mz) + ' ' + std::to_string(p.abundance) + '\n';
  // The record is hashed as raw bytes, unused ones included, so two structures that look alike may
  // still differ here.
  bytes.append(reinterpret_cast<const char*>(&structure), sizeof structure);
  return std::hash<std::string>{}(bytes);
}

// Tries the lines as spectrum, SD or MOL text first and as a bare peak list second. Returns 0 once
// something was taken; on failure the result is nonzero and only the notice is set.
int BrenzikDoc::PasteClipboardLines(const std::vector<std::string>& lines) {
  auto record = std::make_unique<SpectrumTextRecord>();
  auto read = std::make_unique<StructureRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::memset(read.get(), 0, sizeof *read);
  static constexpr int kKinds[3] = {kRecordSpectrumText, kRecordSdWithStructure, kRecordMolOnly};
  int status = ReadClipboardMolecule(record.get(), read.get(), kKinds, lines);
  // A bare list of peaks names no compound (its name is the reader's "Clipboard Spectrum").
  bool bareList = false;
  // A reader can report success and still deliver neither peaks nor points, so an empty result
  // also leads to the second try.
  if (status != 0 || (record->peakCount == 0 && read->pointCount == 0 && !lines.empty())) {
    bareList = true;
    PeakListNotice notice = PeakListNotice::kNone;
    status = ReadClipboardPeakList(lines, record.get(), &notice);
    if (notice == PeakListNotice::kNotSorted) Warn(kPeaksNotSortedText);
    if (notice == PeakListNotice::kOddEntries) Warn(kOddEntriesText);
  }
  if (status == 0 && (record->peakCount > 0 || read->pointCount > 0)) {
    const CompoundHeader previous = compound;
    if (record->peakCount > 0) {
      TakeRecord(*record);
      ionisation.savedMode = 0;
    }
    // A bare list has no compound header worth comparing, so the old structure is dropped outright
    // instead of being checked.
    if (read->pointCount > 0)
      std::memcpy(&structure, read.get(), sizeof structure);
    else if (bareList)
      DropStructure("a pasted peak list names no compound");
    else
      CheckKeptStructure(previous);
    // Pasted data has no file of its own: Save asks for one.
    pathName_.clear();
    savedPath_.clear();
    proposedPath_ = false;
    title_ = "Clipboard";
    if (record->peakCount > 0) FollowIncomingResolution();
    UpdateAllViews(nullptr, kHintNewData);
    return 0;
  }
  // Nothing readable: the document stays as it was.
  Beep();
  notice_ = "The clipboard holds no spectrum or structure that can be read.";
  // Status may be 0 although nothing was read; 1 then keeps the caller from taking it for success.
  return status != 0 ? status : 1;
}

// Replaces the structure alone: spectrum and compound header stay. With pathName_ cleared,
// SavesInPlace answers false.
void BrenzikDoc::TakePastedStructure(const StructureRecord& pasted) {
  std::memcpy(&structure, &pasted, sizeof structure);
  pathName_.clear();
  savedPath_.clear();
  proposedPath_ = false;
  title_ = "Clipboard";
  UpdateAllViews(nullptr, kHintNewData);
}

// Sets a proposed path that SavesInPlace refuses until OnSaveDocument has confirmed it. If
// DefaultDocumentPath yields nothing, an earlier pathName_ stays but counts as proposed too.
void BrenzikDoc::SetDefaultPathName(std::string_view name, const std::filesystem::path& folder) {
  modified_ = true;
  title_ = TrimText(std::string(name) + " " + compound.precursorType);
  // DefaultDocumentPath takes the folder of a path: any name in `folder` serves.
  const std::filesystem::path current = pathName_.empty() ? folder / "MassSpec.MSP" : pathName_;
  const std::filesystem::path path = DefaultDocumentPath(current, name);
  if (!path.empty()) pathName_ = path;
  proposedPath_ = !pathName_.empty();
  // The compound came from elsewhere: no file holds it yet.
  savedPath_.clear();
}

// Returns 0 only when the library is missing. A result of 1 means the library was called, and
// qualityNotice_ may still say that the values cannot be judged.
int BrenzikDoc::ComputeSpectrumQuality() {
  quality_.fill(0);
  unexplained_.clear();
  qualityNotice_.clear();
  if (!services_.getQual) {
    qualityNotice_ = "The spectrum-quality library is not loaded.";
    return 0;
  }
  const DocPeakSet& peaks = slots_[0].secondPeaks;
  std::vector<double> mz, abundance;
  // No real m/z lies within kSameMz of -1, so the first peak opens a run and abundance.back() is
  // never called on an empty vector.
  double lastMz = -1.0, lastAbundance = 0;
  for (const DocPeak& p : peaks.peaks) {
    // Written as a negated comparison, which also skips an abundance that is not a number. Exactly
    // 50 is skipped; 50.5 passes and is sent as 505.
    if (!(p.abundance > kQualityAbundanceFloor)) continue;
    // Every peak of a run is compared with the run's first peak, and the run keeps its
    // largest abundance.
    if (std::fabs(p.mz - lastMz) < kSameMz) {
      // With 100.00000, 100.00004 and 100.00008 the second joins the first, but the third is
      // 0.00008 from the run's start and opens a new run. Equal peaks must be neighbours for this
      // to work.
      lastAbundance = std::max(lastAbundance, p.abundance);
      abundance.back() = lastAbundance * 10;
    } else {
      mz.push_back(p.mz);
      abundance.push_back(p.abundance * 10);
      lastMz = p.mz;
      lastAbundance = p.abundance;
    }
  }
  std::vector<double> out(mz.size(), 0.0);
  QualityRequest request{};
  request.formula = compound.formula.c_str();
  request.molecularWeight = compound.molecularWeight;
  request.peakCount = static_cast<int32_t>(mz.size());
  request.unexplainedCount = 0;
  request.mzValues = mz.data();
  request.abundances = abundance.data();
  request.unexplainedMz = out.data();
  QualityResult result{};
  services_.getQual(&request, &result);
  std::copy(std::begin(result.values), std::end(result.values), quality_.begin());
  // The library's count is not trusted beyond the room it was given.
  const auto count = static_cast<size_t>(std::clamp(request.unexplainedCount, 0, request.peakCount));
  // With three peaks sent, a reported count of 7 copies three values and a count of -1 copies
  // none.
  unexplained_.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count));

  std::string error;
  if (compound.formula.empty())
    qualityNotice_ = "The compound has no formula: the spectrum quality cannot be judged.";
  else if (!chem::FormulaExactMass(compound.formula, &error))
    qualityNotice_ = "The formula \"" + compound.formula + "\" cannot be judged: " + error;
  else if (compound.molecularWeight == 0)
    qualityNotice_ = "The compound has no molecular weight: the spectrum quality cannot be judged.";
  else if (mz.empty())
    qualityNotice_ = "No peak of the spectrum is above abundance 50: the spectrum quality cannot be judged.";
  return 1;
}

// Uses the tolerance that merged the runs, so a peak folded into a run still matches when the
// run's first m/z is listed.
bool BrenzikDoc::IsUnexplainedPeak(double mz) const {
  return std::any_of(unexplained_.begin(), unexplained_.end(),
                     [mz](double u) { return std::fabs(u - mz) < kSameMz; });
}

// The indexes are positions in the library's result values and must follow its layout; positions 0
// and 2 get no text here.
QualityDialogTexts BrenzikDoc::QualityTexts(int decimals) const {
  QualityDialogTexts t;
  t.highMasses = FormatInt(quality_[7]);
  t.higherMassImpurities = FormatInt(quality_[4]);
  t.illogicalLosses = FormatInt(quality_[6]);
  t.isotopicAccuracy = FormatInt(quality_[5]);
  t.lowerMassLimit = FormatInt(quality_[3]);
  t.numberOfPeaks = FormatInt(quality_[1]);
  t.saturated = FormatInt(quality_[8]);
  for (double mz : unexplained_) {
    char line[64];
    // A negative precision would make printf fall back to six decimals; the clamp turns it into 0.
    // With 4 decimals, 77.0391 gives "mz = 77.0391".
    std::snprintf(line, sizeof line, "mz = %.*f\r\n", std::clamp(decimals, 0, 10), mz);
    t.unexplainedPeaks += line;
  }
  t.notice = qualityNotice_;
  return t;
}

std::string BrenzikDoc::GetIonFormulaText() const {
  return IonFormulaText(ionisation, compound.formula, compound.precursorType);
}

bool BrenzikDoc::OptionState(OptionToggle option) const {
  const InterpreterOptions& o = values.options;
  switch (option) {
    case OptionToggle::kErrorSound: return o.errorSound;
    case OptionToggle::kOnTop: return o.onTop;
    case OptionToggle::kReduceFlicker: return o.reduceFlicker;
    case OptionToggle::kPrintBlackAndWhite: return o.printBlackAndWhite;
    case OptionToggle::kChooseFontBeforePrinting: return o.chooseFontBeforePrinting;
  }
  return false;
}

// Returns the new state. A new option needs a case both here and in OptionState.
bool BrenzikDoc::Toggle(OptionToggle option) {
  InterpreterOptions& o = values.options;
  bool* flag = nullptr;
  switch (option) {
    case OptionToggle::kErrorSound: flag = &o.errorSound; break;
    case OptionToggle::kOnTop: flag = &o.onTop; break;
    case OptionToggle::kReduceFlicker: flag = &o.reduceFlicker; break;
    case OptionToggle::kPrintBlackAndWhite: flag = &o.printBlackAndWhite; break;
    case OptionToggle::kChooseFontBeforePrinting: flag = &o.chooseFontBeforePrinting; break;
  }
  *flag = !*flag;
  return *flag;
}

// pendingName_ marks a waiting transfer whose spectrum is already in slots_[3]; an empty name
// still counts as one. The ionisation flags are reset before the hint, because UpdateAllViews then
// reads the ion type of the new compound.
void BrenzikDoc::ProcessTransfer(const TransferActions& actions) {
  if (!pendingName_) return;
  const DocSpectrum& incoming = slots_[3];
  FollowResolution(incoming.firstPeaks.decimals != 0 || incoming.secondPeaks.decimals != 0, actions.switchResolution);
  ionisation.modeChanged = false;
  ionisation.deprotonationChanged = false;
  ionisation.deprotonated = false;
  ionisation.savedMode = 0;
  HintPayload payload;
  if (!pendingName_->empty()) payload.name = *pendingName_;
  // Cleared before the views are told, so a call that comes back here during the update returns at
  // once.
  pendingName_.reset();
  UpdateAllViews(nullptr, kHintNewData, payload);
  if (actions.showWindow) actions.showWindow();
}

void BrenzikDoc::FollowResolution(bool accurate, const std::function<void()>& switchResolution) {
  // Equality is the mismatch: accurate data at low resolution, or nominal data at high resolution.
  // In the other two cases the setting already suits the data.
  if (accurate != tolerance.lowResolution || !switchResolution) return;
  // The m/z bar formats its texts only while fragments are shown.
  const bool showFragments = values.options.showFragments;
  values.options.showFragments = true;
  switchResolution();
  values.options.showFragments = showFragments;
}

// One fractional m/z makes the whole spectrum accurate: 77 and 78 count as nominal, 77.0391 and 78
// as accurate. Without peaks the resolution stays as it is.
void BrenzikDoc::FollowIncomingResolution() {
  const std::vector<DocPeak>& peaks = slots_[3].secondPeaks.peaks;
  if (peaks.empty()) return;
  const bool accurate = std::any_of(peaks.begin(), peaks.end(), [](const DocPeak& p) { return p.mz != std::floor(p.mz); });
  FollowResolution(accurate, switchResolution_);
}

// The values are matched by position, so their order must follow the member order of ParentMasses.
ParentMasses BrenzikDoc::ParentMassesOf() const { return {compound.precursorMz, compound.parentMass, compound.molecularWeight}; }

double BrenzikDoc::ParentIonMass() const {
  // The namespace must be spelled out, since the bare name would find this method instead of the
  // free function.
  return brenzik::ParentIonMass(ionisation, ParentMassesOf(), chem::BuiltInElementTables());
}

bool BrenzikDoc::HasExactParentIon() const { return ParentIonIsExact(ParentMassesOf()); }

bool BrenzikDoc::HasParentIon() const { return HasMolecularWeight() || HasExactParentIon(); }

}  // namespace brenzik
