-- wrk: each request asks for a random line of the file named by PATHS.
local paths = {}
for line in io.lines(os.getenv("PATHS")) do paths[#paths + 1] = line end
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function() return wrk.format(nil, paths[math.random(#paths)]) end
