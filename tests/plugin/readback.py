#!/usr/bin/python3
"""Prints a DICOM file's attributes and pixels as JSON, as an independent reader sees them."""
import json
import sys

import pydicom

KEYWORDS = [
    "SOPClassUID", "PatientName", "PatientID", "PatientBirthDate", "StudyDescription",
    "SeriesDescription", "StudyDate", "StudyTime", "SeriesDate", "SeriesTime", "Rows", "Columns",
    "SamplesPerPixel", "PhotometricInterpretation", "PixelRepresentation", "HighBit",
    "BitsAllocated", "BitsStored", "PlanarConfiguration", "SpecificCharacterSet",
    "StudyInstanceUID", "SeriesInstanceUID", "AccessionNumber", "StudyID", "ImageType",
    "BurnedInAnnotation", "Laterality", "BodyPartExamined",
]

ds = pydicom.dcmread(sys.argv[1])
out = {"TransferSyntaxUID": str(ds.file_meta.TransferSyntaxUID)}
for keyword in KEYWORDS:
    if keyword in ds:
        value = ds.data_element(keyword).value
        if isinstance(value, pydicom.multival.MultiValue):
            out[keyword] = "\\".join(str(v) for v in value)
        else:
            out[keyword] = value if isinstance(value, int) else str(value)
out["PixelDataLength"] = len(ds.PixelData)
# pixel_array puts the samples of a pixel together whatever PlanarConfiguration says.
out["Pixels"] = ds.pixel_array.tobytes().hex()
print(json.dumps(out))
