/*
 * Carries the printer settings between TData and the system's print dialog. Execute() packs the
 * device mode and names into global memory blocks, runs the dialog, and on OK copies the results
 * back. TData owns its copy of the device mode, and also the returned device context until
 * TransferDC() hands it over.
 */
#include "printdia.h"

#include <cstring>

#include "window.h"

namespace {

// The dialog takes page numbers as 16-bit words.
WORD PageWord(int page) { return static_cast<WORD>(page < 0 ? 0 : page > 0xFFFF ? 0xFFFF : page); }

// The caller owns the returned block and frees it with GlobalFree.
HGLOBAL CopyToGlobal(const void* bytes, size_t size) {
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!memory) return nullptr;
  std::memcpy(::GlobalLock(memory), bytes, size);
  ::GlobalUnlock(memory);
  return memory;
}

// The printer's names as the dialog takes them: one block of offsets and
// zero-terminated strings.
HGLOBAL MakeDevNames(const TPrintDialog::TData& data) {
  if (data.DeviceName.empty()) return nullptr;
  // Room for the header comes first, because offsets count from the start of the block. With an
  // 8-byte header, the driver name "winspool" lies at 8 and the device name at 17, after the
  // terminating zero.
  std::vector<char> block(sizeof(DEVNAMES));
  auto add = [&block](const std::string& text) {
    WORD at = static_cast<WORD>(block.size());
    block.insert(block.end(), text.begin(), text.end());
    block.push_back('\0');
    return at;
  };
  DEVNAMES names{};
  names.wDriverOffset = add(data.DriverName);
  names.wDeviceOffset = add(data.DeviceName);
  names.wOutputOffset = add(data.OutputName);
  // The header is written last, once the offsets are known.
  std::memcpy(block.data(), &names, sizeof names);
  return CopyToGlobal(block.data(), block.size());
}

void ReadDevNames(HGLOBAL memory, TPrintDialog::TData& data) {
  if (!memory) return;
  SIZE_T size = ::GlobalSize(memory);
  const char* base = static_cast<const char*>(::GlobalLock(memory));
  if (!base) return;
  DEVNAMES names;
  std::memcpy(&names, base, sizeof names);
  // The length is limited by the block's size, so a string without a terminating zero ends at the
  // block's end.
  auto text = [&](WORD offset) {
    return offset < size ? std::string(base + offset, strnlen(base + offset, size - offset))
                         : std::string();
  };
  data.DriverName = text(names.wDriverOffset);
  data.DeviceName = text(names.wDeviceOffset);
  data.OutputName = text(names.wOutputOffset);
  ::GlobalUnlock(memory);
}

}  // namespace

TPrintDialog::TData::~TData() {
  if (dc_) ::DeleteDC(dc_);
}

void TPrintDialog::TData::SetDevMode(const DEVMODEA* devMode) {
  devMode_.clear();
  if (!devMode) return;
  const char* bytes = reinterpret_cast<const char*>(devMode);
  // The driver's private data follows the public structure, so both sizes count.
  devMode_.assign(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
}

HDC TPrintDialog::TData::TransferDC() {
  HDC dc = dc_;
  // Clearing the member keeps the destructor from deleting a context the caller now owns.
  dc_ = nullptr;
  return dc;
}

int TPrintDialog::Execute() {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = parent_ ? parent_->Handle : nullptr;
  if (DEVMODEA* devMode = data_.GetDevMode()) {
    pd.hDevMode = CopyToGlobal(devMode, devMode->dmSize + devMode->dmDriverExtra);
  }
  pd.hDevNames = MakeDevNames(data_);
  pd.Flags = data_.Flags;
  pd.nMinPage = PageWord(data_.MinPage);
  pd.nMaxPage = PageWord(data_.MaxPage);
  pd.nFromPage = PageWord(data_.FromPage);
  pd.nToPage = PageWord(data_.ToPage);
  pd.nCopies = PageWord(data_.Copies);

  // The dialog enables its owner as it closes, also one that a modal loop
  // (a print preview, say) keeps disabled: that one is disabled again.
  const bool ownerDisabled = pd.hwndOwner && !::IsWindowEnabled(pd.hwndOwner);
  const bool ok = ::PrintDlgA(&pd) != FALSE;
  if (ownerDisabled && ::IsWindow(pd.hwndOwner)) ::EnableWindow(pd.hwndOwner, FALSE);
  if (ok) {
    // A successful choice also clears an earlier error, so TPrinter::CreateDC() works again.
    data_.Error = 0;
    data_.Flags = pd.Flags;
    // The setup dialog has no page range or copies, so the stored ones stay.
    if (!(pd.Flags & PD_PRINTSETUP)) {
      data_.FromPage = pd.nFromPage;
      data_.ToPage = pd.nToPage;
      data_.Copies = pd.nCopies;
    }
    if (pd.hDevMode) {
      data_.SetDevMode(static_cast<const DEVMODEA*>(::GlobalLock(pd.hDevMode)));
      ::GlobalUnlock(pd.hDevMode);
    }
    ReadDevNames(pd.hDevNames, data_);
    // A context that nobody took over from an earlier run is released before it is replaced.
    if (data_.dc_) ::DeleteDC(data_.dc_);
    data_.dc_ = pd.hDC;
  } else {
    data_.Error = ::CommDlgExtendedError();
  }
  // The dialog may have replaced either handle, so the ones now in pd are freed, not the ones
  // passed in.
  if (pd.hDevMode) ::GlobalFree(pd.hDevMode);
  if (pd.hDevNames) ::GlobalFree(pd.hDevNames);
  return ok ? IDOK : IDCANCEL;
}
