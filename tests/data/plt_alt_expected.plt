#!/usr/local/bin/gnuplot
set term wxt size 1400,800
set size 1,1
set title 'Test - Altitude' font ',18'
set xlabel 'GPS TOW [s]' font ',13'
set ylabel 'Altitude (Ellipsoid) [m]' font ',13'
set grid
set mxtics 5
set mytics 5
set label 'Red - SPS' at graph 0.03, graph 0.19
set label 'Purple - SBAS' at graph 0.03, graph 0.16
set label 'Cyan - DGPS' at graph 0.03, graph 0.13
set label 'Blue - RTK Float' at graph 0.03, graph 0.10
set label 'Green - RTK Fixed' at graph 0.03, graph 0.07
set label 'Black - DR' at graph 0.03, graph 0.04
set label 'File: logs/drive.qbp' at graph 0, graph -0.06
plot '-' u 1:2:3 title 'Position Mode' with lines lc rgb var
345600.000 123.456 0x00FF00
345600.100 123.500 0xCCCCCC
345600.200 -5.250 0xFF0000
345600.400 10.000 0x0000FF
e
pause mouse keypress 'Press ENTER to quit gnuplot'
