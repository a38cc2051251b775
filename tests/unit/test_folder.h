// A fresh folder made the current one for the length of a test, removed with everything in it
// afterwards. Data-file tests work relative to it as the engine works relative to its data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#include <sys/stat.h>
#endif

#include "foundation/file_io.h"

namespace qv {

class TestFolder {
 public:
  TestFolder() {
    static int counter = 0;
    char here[1024] = "";
#ifdef _WIN32
    _getcwd(here, sizeof here);
#else
    if (!getcwd(here, sizeof here)) here[0] = 0;
#endif
    saved_ = here;
    // Test processes run side by side: the process id keeps their folders apart.
    path_ = ::testing::TempDir() + "qvdata" + std::to_string(ProcessId()) + "_" +
            std::to_string(++counter);
    MakeFolder(path_);
    ChangeTo(path_);
  }
  ~TestFolder() {
    ChangeTo(saved_);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) std::remove(it->c_str());
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveFolder(*it);
    RemoveFolder(path_);
  }

  // Writes a file relative to the folder ('\' separators as the engine writes them).
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string native = Native(name);
    std::FILE* file = std::fopen(native.c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    made_.push_back(path_ + Separator() + native);
  }
  void Write(const std::string& name, const std::string& text) {
    Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  void Folder(const std::string& name) {
    std::string full = path_ + Separator() + Native(name);
    MakeFolder(full);
    folders_.push_back(full);
  }
  const std::string& path() const { return path_; }

  // Test processes run side by side: their file names carry the process id.
  static long ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
  }

 private:
  static char Separator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
  }
  static std::string Native(std::string name) {
    for (char& c : name)
      if (c == '\\' || c == '/') c = Separator();
    return name;
  }
  static void MakeFolder(const std::string& path) {
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    mkdir(path.c_str(), 0755);
#endif
  }
  static void RemoveFolder(const std::string& path) {
#ifdef _WIN32
    _rmdir(path.c_str());
#else
    rmdir(path.c_str());
#endif
  }
  static void ChangeTo(const std::string& path) {
#ifdef _WIN32
    (void)_chdir(path.c_str());
#else
    (void)!chdir(path.c_str());
#endif
  }
  std::string saved_;
  std::string path_;
  std::vector<std::string> made_;
  std::vector<std::string> folders_;
};

}  // namespace qv
