/*
 * Builds a library by pulling spectra one at a time from a callback into the engine's writer, and
 * opens a search context on a folder of such libraries. Both public writers end in WriteEach; they
 * differ in where the callback gets its spectra and in whether the caller learns the count.
 * Failures come back as assertion results with the folder and, from the writer, the error code, so
 * the calling test decides whether to stop.
 */
#include "tolvan/testing/search_context_fixture.h"

#include <memory>
#include <string>

#include "platform/profile.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan {

namespace {

::testing::AssertionResult WriteEach(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                                     const std::function<bool(tolvan32::StoredSpectrum&)>& next, bool keepIds,
                                     size_t* added) {
  std::unique_ptr<tolvan32::LibraryWriter> writer;
  std::string error;
  if (const int32_t e = tolvan32::LibraryWriter::Create(folder, kind, &writer, &error); e != kEngineOk) {
    return ::testing::AssertionFailure() << "cannot create " << folder << " (" << e << "): " << error;
  }
  tolvan32::StoredSpectrum s;
  // The one object s serves every round: a callback that sets only some fields keeps what the
  // round before left in the others.
  for (size_t i = 0; next(s); ++i) {
    if (const int32_t e = writer->Add(s, keepIds); e != kEngineOk) {
      return ::testing::AssertionFailure() << "spectrum " << i << " not added to " << folder << ": " << e;
    }
  }
  // Read before Finish, so the caller has the count even when finishing fails; when an Add fails,
  // *added is left untouched.
  if (added != nullptr) *added = writer->count();
  if (const int32_t e = writer->Finish(nullptr, &error); e != kEngineOk) {
    return ::testing::AssertionFailure() << "cannot finish " << folder << " (" << e << "): " << error;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult WriteTestLibrary(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                                            std::vector<tolvan32::StoredSpectrum> spectra, bool keepIds) {
  size_t i = 0;
  const auto next = [&](tolvan32::StoredSpectrum& s) {
    // Tested before the index is used, so an empty vector ends the loop at once and the library is
    // finished with no spectra.
    if (i == spectra.size()) return false;
    // Moving out is fine because spectra is this function's own parameter, and each element is
    // handed over once.
    s = std::move(spectra[i++]);
    return true;
  };
  return WriteEach(folder, kind, next, keepIds, nullptr);
}

::testing::AssertionResult WriteStreamedTestLibrary(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                                                    const std::function<bool(tolvan32::StoredSpectrum&)>& next,
                                                    size_t* added) {
  return WriteEach(folder, kind, next, false, added);
}

::testing::AssertionResult OpenTestSearchContext(SearchContext& context, const std::filesystem::path& work,
                                                 const std::filesystem::path& libs) {
  std::filesystem::create_directories(work);
  platform::Profile profile(work / "tolvan.ini");
  // Has to come before OpenSearchContext, which is given this profile and no other word of where
  // the libraries are.
  profile.WriteString("MAIN", "Library Directory", libs.string());
  InitSearchContext(context);
  if (!context.engineReady) return ::testing::AssertionFailure() << "the engine did not open";
  std::vector<std::string> failed;
  const ConnectionResult opened = OpenSearchContext(context, work, LibraryList(), profile, "", failed, ChooseNoFolder);
  if (!opened.ok) return ::testing::AssertionFailure() << "the search context did not open on " << libs;
  return ::testing::AssertionSuccess();
}

}  // namespace tolvan
