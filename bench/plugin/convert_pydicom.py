#!/usr/bin/python3
"""The same conversion with pydicom and Pillow, for comparison:
    convert_pydicom.py ANSWER.jpg OUT_FOLDER [REPEAT]
Decodes the JPEG, builds a secondary-capture data set with the plug-in's attributes and writes it,
REPEAT times; prints the mean and best time of one conversion (imports excluded)."""
import datetime
import os
import sys
import time

import numpy as np
import pydicom
from PIL import Image
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

SECONDARY_CAPTURE = "1.2.840.10008.5.1.4.1.1.7"


def convert(jpeg, out_path):
    image = Image.open(jpeg)
    image.load()
    pixels = np.asarray(image.convert("RGB"))
    now = datetime.datetime.now()
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = SECONDARY_CAPTURE
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.SOPClassUID = SECONDARY_CAPTURE
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = "OT"
    ds.ConversionType = "WSD"
    ds.PatientName = "Doe^Jane"
    ds.PatientID = "P-0042"
    ds.StudyDescription = "Chest PA"
    ds.SeriesDescription = "Chest PA"
    ds.StudyDate = ds.SeriesDate = now.strftime("%Y%m%d")
    ds.StudyTime = ds.SeriesTime = now.strftime("%H%M%S.%f")
    ds.Rows, ds.Columns = pixels.shape[0], pixels.shape[1]
    ds.SamplesPerPixel = 3
    ds.PhotometricInterpretation = "RGB"
    ds.PlanarConfiguration = 0
    ds.PixelRepresentation = 0
    ds.HighBit = 7
    ds.BitsAllocated = 8
    ds.BitsStored = 8
    ds.PixelData = pixels.tobytes()
    ds.save_as(out_path, write_like_original=False)


def main():
    jpeg, folder = sys.argv[1], sys.argv[2]
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with open(jpeg, "rb") as f:
        data = f.read()
    import io
    times = []
    out = os.path.join(folder, "pydicom.dcm")
    for _ in range(repeat):
        start = time.perf_counter()
        convert(io.BytesIO(data), out)
        times.append(time.perf_counter() - start)
        os.remove(out)
    print("pydicom+Pillow conversion: mean %.1f ms, best %.1f ms over %d runs"
          % (1000 * sum(times) / len(times), 1000 * min(times), len(times)))


if __name__ == "__main__":
    main()
