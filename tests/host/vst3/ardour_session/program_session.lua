-- Ardour Lua session: a MIDI track "M" with MirelumeFX as its instrument, two audio inputs and
-- input monitoring (as create_session.lua). Once the test has made the go file, it loads
-- every factory program through Ardour's own preset path, the one its preset menu takes, while
-- the session plays; after each it prints the values Ardour reports for the first parameters.
-- Then it saves the session and closes it.
-- Arguments: session folder, session name, seconds to play each program, parameters to print,
-- the go file, then the programs' names.
local dir, name, seconds, params, go = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4]), arg[5]
AudioEngine:set_backend("JACK", "", "")
AudioEngine:start(false)
if not create_session(dir, name, 48000) then
  print("ERROR: no session")
  os.exit(2)
end
local midi = ARDOUR.DataType("midi")
local audio = ARDOUR.DataType("audio")
local inputs = ARDOUR.ChanCount(midi, 1)
inputs:set(audio, 2)
local info = ARDOUR.LuaAPI.new_plugin_info("Mirelume FX", ARDOUR.PluginType.VST3)
if info:isnil() then
  print("ERROR: Ardour does not know Mirelume FX")
  os.exit(3)
end
local tracks = Session:new_midi_track(inputs, ARDOUR.ChanCount(audio, 2), false, info, nil, nil, 1, "M",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local processor = track:nth_plugin(0)
if processor:isnil() then
  print("ERROR: no plug-in on the track")
  os.exit(4)
end
local insert = processor:to_insert()
local plugin = insert:plugin(0)
print("PLUGIN " .. processor:display_name())
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
-- The programs by name, as Ardour's preset menu lists them.
local factory = {}
for k = 6, #arg do
  local preset = plugin:preset_by_label(arg[k])
  if preset and preset.valid and not preset.user then
    factory[#factory + 1] = preset
  end
end
print("PRESETS " .. #factory)
print("READY")
io.stdout:flush()
-- The test connects its sources and recorder first (it stops this run if that takes too long).
while true do
  local f = io.open(go, "r")
  if f then
    f:close()
    break
  end
  ARDOUR.LuaAPI.usleep(20000)
end
for k, preset in ipairs(factory) do
  print("LOADING " .. (k - 1) .. " " .. preset.label)
  io.stdout:flush()
  local loaded = plugin:load_preset(preset)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
  -- Without a run loop (no editor is open), Ardour's next call into the plug-in is where the
  -- values and the restart the load caused reach it; this query is that call.
  ARDOUR.LuaAPI.get_plugin_insert_param(insert, 0, false)
  local values = {}
  for n = 0, params - 1 do
    local value, _ = ARDOUR.LuaAPI.get_plugin_insert_param(insert, n, false)
    values[#values + 1] = string.format("%.9g", value)
  end
  print("PROGRAM " .. (k - 1) .. " " .. tostring(loaded) .. " " .. table.concat(values, " "))
  io.stdout:flush()
end
Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
io.stdout:flush()
