"""The refractive index of moist air, vectorised over numpy arrays (broadcasting)."""

from . import _core

refractive_index = _core.atmosphere.refractive_index
saturation_vapour_pressure = _core.atmosphere.saturation_vapour_pressure

__all__ = ["refractive_index", "saturation_vapour_pressure"]
