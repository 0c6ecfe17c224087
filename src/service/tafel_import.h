#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/error.h"
#include "service/tafel_admission.h"
#include "service/tafel_store.h"

namespace kinfold {

struct ImportCallbacks {
  // A stored tafel, once its transaction is committed.
  std::function<void(const std::string& id, const std::string& secret, const std::string& path)>
      stored;
  // A file that is not stored, with the reasons.
  std::function<void(const std::string& path, const std::vector<AdmissionFinding>& reasons)>
      refused;
  // A file that is stored but holds a code that is not the Soundex of its
  // surname (only those warnings).
  std::function<void(const std::string& path, const std::vector<AdmissionFinding>& warnings)>
      warned;
  std::function<void(const Error& error)> failed;  // a file or directory that cannot be read
  std::function<void(int done, int total)> progress;
};

struct ImportRun {
  int stored = 0;
  int refused = 0;
  bool failed = false;  // something could not be read
};

// Stores every tafel under the names as `tafel match` finds them (a file,
// or the ".TT" files under a directory), each with a new id and secret,
// many to a transaction. Throws StoreUnavailable when the database fails;
// what was reported stored by then is stored.
ImportRun ImportTafels(TafelStore& store, const std::vector<std::string>& names,
                       const ImportCallbacks& callbacks);

}  // namespace kinfold
