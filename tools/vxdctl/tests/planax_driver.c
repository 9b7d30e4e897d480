/* A stand-in for the PLANAX device, used only by vxdctl's tests. It creates
 * \Device\PLANAX with the link \DosDevices\PLANAX.386 and records what a
 * client does under HKLM\Software\PlanaxTest: Create (the create options),
 * Control, InLength, OutLength, Input (the first input DWORD) and Close.
 * Each value also gets a sequence number (CreateSeq, ControlSeq, CloseSeq)
 * so a test can check the order. */
#include <ntddk.h>

static const WCHAR kKey[] = L"\\Registry\\Machine\\Software\\PlanaxTest";
static ULONG sequence;

static void Record(PCWSTR name, ULONG value) {
  RtlWriteRegistryValue(RTL_REGISTRY_ABSOLUTE, kKey, name, REG_DWORD, &value, sizeof value);
}

static NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR info) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = info;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

static NTSTATUS NTAPI OnCreate(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  (void)device;
  Record(L"Create", sp->Parameters.Create.Options);
  Record(L"CreateSeq", ++sequence);
  return Complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI OnClose(PDEVICE_OBJECT device, PIRP irp) {
  (void)device;
  Record(L"Close", 1);
  Record(L"CloseSeq", ++sequence);
  return Complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI OnControl(PDEVICE_OBJECT device, PIRP irp) {
  PIO_STACK_LOCATION sp = IoGetCurrentIrpStackLocation(irp);
  ULONG in = sp->Parameters.DeviceIoControl.InputBufferLength;
  (void)device;
  Record(L"Control", sp->Parameters.DeviceIoControl.IoControlCode);
  Record(L"InLength", in);
  Record(L"OutLength", sp->Parameters.DeviceIoControl.OutputBufferLength);
  if (in >= sizeof(ULONG) && irp->AssociatedIrp.SystemBuffer) {
    Record(L"Input", *(ULONG*)irp->AssociatedIrp.SystemBuffer);
  }
  Record(L"ControlSeq", ++sequence);
  return Complete(irp, STATUS_SUCCESS, 0);
}

static UNICODE_STRING linkName;

static void NTAPI OnUnload(PDRIVER_OBJECT driver) {
  IoDeleteSymbolicLink(&linkName);
  if (driver->DeviceObject) IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
  UNICODE_STRING name;
  PDEVICE_OBJECT device;
  NTSTATUS status;
  (void)path;
  RtlCreateRegistryKey(RTL_REGISTRY_ABSOLUTE, (PWSTR)kKey);
  RtlInitUnicodeString(&name, L"\\Device\\PLANAX");
  RtlInitUnicodeString(&linkName, L"\\DosDevices\\PLANAX.386");
  status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&linkName, &name);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(device);
    return status;
  }
  driver->DriverUnload = OnUnload;
  driver->MajorFunction[IRP_MJ_CREATE] = OnCreate;
  driver->MajorFunction[IRP_MJ_CLOSE] = OnClose;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = OnControl;
  return STATUS_SUCCESS;
}
