#pragma once

#include <string>
#include <string_view>

#include <rayfold/channel/ChannelStatistics.h>

#include "app/output/OutputForm.h"

namespace rayfold {

// The first line of stats.csv, without its line feed.
inline constexpr std::string_view kStatsHeader =
    "pair,rx_point,tx_element,rx_element,instance,x_m,y_m,z_m,paths,power_dbm,path_gain_db,"
    "strongest_power_dbm,strongest_toa_s,first_toa_s,mean_delay_s,delay_spread_s,asa_deg,asd_deg,"
    "zsa_deg,zsd_deg,k_factor_db,los";

// Appends one row of stats.csv and its line feed: the pair's name, the combination counted from
// 1, the receiver position, then the statistics in the file's units (dBm, dB, s, degrees), each
// number as the CSV export writes it.
void appendStatsRow(std::string& out, std::string_view pairName, const Combination& combination,
                    const LocalPosition& position, const tarvix::channel::ChannelStatistics& s);

}  // namespace rayfold
