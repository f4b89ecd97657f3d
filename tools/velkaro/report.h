// The per-picture report of `velkaro resize --report FILE`.
#pragma once

#include <fstream>
#include <string>

#include "tools/velkaro/outcome.h"

namespace velkaro::cli {

class ReportWriter {
  public:
    // CSV for a name ending in .csv, JSON Lines otherwise (.jsonl, .json, anything else).
    // Throws std::runtime_error when the file cannot be created.
    explicit ReportWriter(const std::string& path);
    void Write(const FileOutcome& outcome, const std::string& outputPath);

  private:
    std::ofstream out_;
    bool csv_ = false;
};

}  // namespace velkaro::cli
