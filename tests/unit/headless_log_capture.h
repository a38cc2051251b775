// The headless log switched on into a file of this test process alone (test processes run side
// by side), read back by the test, and switched off and removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/headless_log.h"
#include "tests/unit/test_folder.h"

namespace qv {

class HeadlessLogCapture {
 public:
  HeadlessLogCapture() {
    static int counter = 0;
    path_ = ::testing::TempDir() + "qvlog" + std::to_string(TestFolder::ProcessId()) + "_" +
            std::to_string(++counter) + ".log";
    std::remove(path_.c_str());
    SetHeadlessLogPathForTest(path_.c_str());
  }
  ~HeadlessLogCapture() {
    SetHeadlessLogPathForTest("");
    std::remove(path_.c_str());
  }
  HeadlessLogCapture(const HeadlessLogCapture&) = delete;
  HeadlessLogCapture& operator=(const HeadlessLogCapture&) = delete;

  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qv
