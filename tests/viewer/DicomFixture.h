#pragma once

// Writes small DICOM files for the tests straight with DCMTK, so the viewer's own writer is not
// what its readers are tested against.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <utility>

using DicomValues = QList<std::pair<DcmTagKey, QByteArray>>;

// A secondary-capture file with the given (raw, already encoded) values and an 8x8 grey image.
// withSopClass false leaves out the SOP Class UID, which makes it no storable object.
inline bool writeDicomFixture(const QString& path, const DicomValues& values, bool withSopClass = true)
{
    DcmFileFormat file;
    DcmDataset* dataset = file.getDataset();
    if (withSopClass)
        dataset->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    dataset->putAndInsertString(DCM_SOPInstanceUID, "2.25.1234567890");
    for (const auto& [key, value] : values)
        dataset->putAndInsertString(key, value.constData(), Uint32(value.size()));
    dataset->putAndInsertUint16(DCM_Rows, 8);
    dataset->putAndInsertUint16(DCM_Columns, 8);
    dataset->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    dataset->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    dataset->putAndInsertUint16(DCM_BitsAllocated, 8);
    dataset->putAndInsertUint16(DCM_BitsStored, 8);
    dataset->putAndInsertUint16(DCM_HighBit, 7);
    dataset->putAndInsertUint16(DCM_PixelRepresentation, 0);
    const QByteArray pixels(64, '\x40');
    dataset->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(pixels.constData()), 64);
    const E_FileWriteMode mode = withSopClass ? EWM_fileformat : EWM_dataset;
    return file
        .saveFile(OFFilename(QFile::encodeName(path).constData()), EXS_LittleEndianExplicit,
                  EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0, mode)
        .good();
}
