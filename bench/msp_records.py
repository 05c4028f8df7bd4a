#!/usr/bin/env python3
"""A plain read of every record of an MSP file (plain or gzip-compressed): name, precursor
m/z, ion mode and every peak as numbers. The yardstick beside the library builder's
benchmark (bench/libbuild_speed): what reading the same records costs in a few lines of
Python, with nothing stored.

    python3 bench/msp_records.py FILE
"""
import gzip
import sys


def records(path):
    opener = gzip.open if open(path, 'rb').read(2) == b'\x1f\x8b' else open
    with opener(path, 'rt', encoding='utf-8', errors='replace') as f:
        record, peaks = None, None
        for line in f:
            line = line.strip()
            if not line:
                if record is not None:
                    yield record
                record, peaks = None, None
            elif peaks is not None:
                mz, abundance = line.split()[:2]
                peaks.append((float(mz), float(abundance)))
            elif ':' in line:
                key, value = line.split(':', 1)
                key = key.strip().lower()
                if key == 'name':
                    record = {'name': value.strip(), 'precursor': 0.0, 'mode': '', 'peaks': []}
                elif record is None:
                    continue
                elif key == 'precursormz':
                    try:
                        record['precursor'] = float(value)
                    except ValueError:
                        pass
                elif key == 'ion_mode':
                    record['mode'] = value.strip()
                elif key == 'num peaks':
                    peaks = record['peaks']
        if record is not None:
            yield record


if __name__ == '__main__':
    count = peaks = 0
    for r in records(sys.argv[1]):
        count += 1
        peaks += len(r['peaks'])
    print(f'{count} records, {peaks} peaks')
