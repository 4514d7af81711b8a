// The small file class through which the archive manager reads the archive.
#pragma once

#include <cstdint>

namespace Kro {

class IFile {
  public:
    virtual bool Open(const char* name, const char* mode) = 0;
    virtual void Close() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual bool Write(const void* buffer, int count) = 0;
    virtual int Tell() = 0;
    virtual int GetSize() = 0;
    virtual bool Seek(int position, int origin) = 0;
    virtual ~IFile() = default;
};

class File : public IFile {
  public:
    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Mode "r" reads an existing file, "a" opens or creates one for writing at
    // its end (the first 'r' or 'a' in the mode counts). An absolute name is
    // used as it is; any other name is taken from the executable's folder.
    bool Open(const char* name, const char* mode) override;
    void Close() override;
    int Read(void* buffer, int count) override;
    bool Write(const void* buffer, int count) override;
    int Tell() override;
    int GetSize() override;
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    bool Seek(int position, int origin) override;
    // The whole file from the current position (which is kept) into a new
    // MemCtrlInf::Malloc buffer, when it is at most `limit` bytes; null otherwise.
    virtual uint8_t* ReadWhole(unsigned limit);

  private:
    enum class Mode { None, Read, Write };
    int fd_ = -1;
    Mode mode_ = Mode::None;
};

}  // namespace Kro
