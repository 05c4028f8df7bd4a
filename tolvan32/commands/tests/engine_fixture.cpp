/*
 * Wraps engine commands in requests for the tests. SetUp opens the engine, a test creates library
 * folders under dir_, and Register selects them; a folder's index in that list is then the
 * position given to Add, Read, Count and IdEnd. Those four return the engine's code for the test
 * to judge, while the functions that create libraries check theirs here.
 */
#include "tolvan32/commands/tests/engine_fixture.h"

#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan32::testing {

void EngineTest::SetUp() {
  Request open(ENGINE_OPEN);
  std::strcpy(open.r.text, "8192");
  ASSERT_EQ(open.Call(), kEngineOk);
}

void EngineTest::TearDown() {
  Request close(ENGINE_CLOSE);
  close.Call();
}

int32_t EngineTest::Register(const std::vector<std::filesystem::path>& folders, std::vector<uint8_t>* kinds,
                             EngineStatusProc proc, intptr_t userValue) {
  Request reg(ENGINE_REGISTER_LIBRARIES);
  std::string paths;
  for (size_t i = 0; i < folders.size(); ++i) {
    // Each path ends with a carriage return, the last one too: folders a and b give "a\rb\r".
    paths += folders[i].string() + "\r";
    reg.r.selection.positions[i] = static_cast<int32_t>(i);
    reg.r.selection.kinds[i] = kSelectionKindUser;
  }
  std::string extra = dir_.path().string();
  // Taken after the loop, since appending can move the buffer. Both strings must outlive the two
  // calls below.
  reg.r.selection.paths = paths.data();
  reg.r.selection.extra = extra.data();
  reg.r.selection.count = static_cast<int32_t>(folders.size());
  reg.r.statusProc = proc;
  reg.r.userValue.handle = userValue;
  const int32_t result = reg.Call();
  // The same request ends the registration, even if the first call failed; the caller gets the
  // first call's result.
  reg.r.code = ENGINE_END_REGISTRATION;
  EXPECT_EQ(reg.Call(), kEngineOk);
  if (kinds) kinds->assign(reg.r.selection.kinds, reg.r.selection.kinds + folders.size());
  return result;
}

std::filesystem::path EngineTest::CreateUserLibrary(const std::string& name) {
  const auto folder = dir_ / name;
  std::filesystem::create_directories(folder);
  Request create(ENGINE_CREATE_LIBRARY);
  // At most size - 1 bytes are copied into the zeroed field, so the text stays terminated and a
  // longer path is cut.
  std::strncpy(create.r.text, folder.c_str(), sizeof create.r.text - 1);
  EXPECT_EQ(create.Call(), kEngineOk);
  return folder;
}

std::filesystem::path EngineTest::BuildLibrary(const std::string& name, LibraryKind kind,
                                               std::vector<StoredSpectrum> spectra) {
  const auto folder = dir_ / name;
  std::unique_ptr<LibraryWriter> writer;
  std::string error;
  EXPECT_EQ(LibraryWriter::Create(folder, kind, &writer, &error), kEngineOk) << error;
  // EXPECT_EQ records a failure but carries on, so a null writer has to stop here.
  if (!writer) return folder;
  for (auto& s : spectra) EXPECT_EQ(writer->Add(s), kEngineOk);
  EXPECT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  return folder;
}

int32_t EngineTest::Add(int position, EngineSpectrumRecord& record) {
  Request add(ENGINE_ADD_SPECTRUM);
  add.At(position);
  add.r.record = &record;
  return add.Call();
}

int32_t EngineTest::Read(int position, int32_t id, EngineSpectrumRecord& record, int32_t code) {
  Request read(code);
  read.r.spectrumId = id;
  // Read names its library here, not through At(), and the cast limits position to 127.
  read.r.spectrumLibrary = static_cast<int8_t>(position);
  read.r.record2 = &record;
  return read.Call();
}

int32_t EngineTest::Count(int position, int32_t* count) {
  Request req(ENGINE_COUNT_SPECTRA);
  req.At(position);
  req.r.intOut = count;
  return req.Call();
}

int32_t EngineTest::IdEnd(int position, bool last, int32_t* id) {
  Request req(last ? ENGINE_GET_LAST_ID : ENGINE_GET_FIRST_ID);
  req.At(position);
  req.r.intOut = id;
  return req.Call();
}

std::vector<StoredSpectrum> EngineTest::Sample(size_t n) {
  const auto file = ::testing_support::MassbankFile("ei.msp");
  if (!file) return {};
  return ReadMspSample(*file, n);
}

void FillRecord(const StoredSpectrum& s, Record& record) {
  // The locator stays empty: a spectrum from outside any library.
  StoredSpectrum copy = s;
  SpectrumToRecord(copy, {LibraryKind::kUser, 0}, record.rec.get());
  // Cleared after the conversion, so no identifier it wrote from the stored spectrum survives.
  record->locatorId = 0;
  record->locatorLibrary = 0;
  record->idLow = 0;
  record->idExtension = 0;
  record->structureId = 0;
  record->structureSource = 0;
}

}  // namespace tolvan32::testing
