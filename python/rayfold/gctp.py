"""Map projections over numpy arrays: UTM and the azimuthal equidistant local frame.

    utm = rayfold.gctp.UTM(32)
    x, y = utm.forward(lon_deg_array, lat_deg_array)   # metres
"""

from . import _core

Projection = _core.gctp.Projection
UTM = _core.gctp.UTM
AzimuthalEquidistant = _core.gctp.AzimuthalEquidistant

__all__ = ["Projection", "UTM", "AzimuthalEquidistant"]
